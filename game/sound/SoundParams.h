#pragma once
// One entry of the sound list (data/audio/sounds_params.xml) and its reader.
#include <map>
#include <string>

#include "game/core/CXMLParser.h"

/// A sound's list entry: type -1 keeps the type the caller loads it with.
struct SoundParams {
  std::string name;
  int type = -1;
  float volume = 1.0f;
  float maxDistance = 50.0f;
};

/// Reads `audio` (the two volumes) and `sound` elements wherever they stand; the
/// first entry of a name wins, and the last `audio` element sets the volumes.
class XMLAudioParser : public CXMLParser {
 public:
  explicit XMLAudioParser(std::map<std::string, SoundParams>& params) : params_(params) {}
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string& elem) override;

  float musicVolume = 1.0f;  ///< From the last `audio` element.
  float fxVolume = 1.0f;     ///< From the last `audio` element.

 private:
  std::map<std::string, SoundParams>& params_;
  SoundParams current_;
};
