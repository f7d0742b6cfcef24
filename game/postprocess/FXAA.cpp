/*
 * Runs the FXAA pass and keeps its two settings in an XML file. init loads the file and adds the
 * object to the properties registry, and the destructor removes it again. render binds the source
 * as "texture_diffuse" and draws "tech_fxaa" at the target's size. onStartElement and save read
 * and write the same two attributes.
 */
#include "game/postprocess/FXAA.h"

#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/RenderTexture.h"

namespace {
// Shared by every FXAA object; each handle looks up its name on first use and again after the
// effect is rebuilt.
EffectHandle g_fxaaDiffuse{"texture_diffuse"};
EffectHandle g_fxaaTech{"tech_fxaa", true};
}  // namespace

FXAA::~FXAA() { PropertiesRegistry::get().remove(this); }

void FXAA::init(float, float) {
  SerializerWrapper::load("data/render/fxaa.xml");
  PropertiesRegistry::get().add("fxaa", this);
}

bool FXAA::render(RenderTexture* source, RenderTexture* target) {
  Effect* fx = postEffect();
  if (fx == nullptr || source == nullptr) return false;
  fx->SetTexture(g_fxaaDiffuse.get(fx), source->getTexture());
  fx->CommitChanges();
  int w = 0, h = 0;
  targetSizeOf(target, &w, &h);
  return drawFullScreen(fx, g_fxaaTech.get(fx), w, h);
}

void FXAA::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  skipAcceleartion = atts.getFloatAsInt("skipAcceleartion", 1);
  searchThreshold = atts.getFloat("searchThreshold", 0.25f);
}

void FXAA::save(const std::string& path) {
  // An empty path falls back to the name the object was loaded from, then to the default file.
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/fxaa.xml";
  openFile(name);
  openElement("fxaa", false);
  openElement("properties", true);
  writeInt("skipAcceleartion", skipAcceleartion);
  writeFloat("searchThreshold", searchThreshold);
  closeElement();
  closeElement();
  closeFile();
}
