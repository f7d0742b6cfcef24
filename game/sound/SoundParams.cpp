/*
 * Fills the sound list while the XML is read: a sound element's attributes are gathered into
 * current_ when it starts and stored when it ends.
 */
#include "game/sound/SoundParams.h"

#include "game/core/AttributeMap.h"

void XMLAudioParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "audio") {
    // A missing volume attribute defaults to 1.
    musicVolume = atts.getFloat("music_volume", 1.0f);
    fxVolume = atts.getFloat("fx_volume", 1.0f);
  } else if (elem == "sound") {
    // The reset keeps values from the previous entry out of this one: type defaults to -1 and
    // max_distance to 50.
    current_ = SoundParams();
    current_.name = atts.getString("name", "");
    current_.type = atts.getInt("type", -1);
    current_.volume = atts.getFloat("volume", 1.0f);
    current_.maxDistance = atts.getFloat("max_distance", 50.0f);
  }
}

void XMLAudioParser::onEndElement(const std::string& elem) {
  // emplace keeps the entry already stored under the name.
  if (elem == "sound") params_.emplace(current_.name, current_);
}
