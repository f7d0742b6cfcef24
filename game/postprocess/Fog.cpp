/*
 * Loads, saves and applies fog settings. load reads data/render/<stem>.xml through the serializer
 * callbacks and registers the object under its stem. setShaderParams sends the five values to the
 * shared effect through handles resolved once per effect, and render adds the source texture and
 * draws "tech_fog". installCubeMapFog gives the cube maps a factory that makes a separate Fog for
 * each cube map.
 */
#include "game/postprocess/Fog.h"

#include "game/core/PropertiesRegistry.h"
#include "game/render/ICubeMapFog.h"
#include "game/render/RenderTexture.h"

namespace {
// Defaults for a "properties" element that lacks a colour attribute; they match the member
// initialisers in the header.
const float kColor[3] = {146.0f / 255.0f, 144.0f / 255.0f, 87.0f / 255.0f};
const float kColorY[3] = {255.0f / 255.0f, 20.0f / 255.0f, 147.0f / 255.0f};

struct FogHandles {
  EffectHandle intensity{"fog_intensity"}, intensityY{"fog_intensity_y"}, startY{"start_fog_ypos"},
      color{"fog_color_h"}, colorY{"fog_color_y"}, diffuse{"texture_diffuse"}, tech{"tech_fog", true};
};
// A function-local static builds the handles on the first call, so none is constructed before a
// fog first needs it.
FogHandles& fogHandles() {
  static FogHandles h;
  return h;
}

// Copies the attribute's three floats into out, or def when the attribute is missing; the local
// struct gives getVector3 the x, y, z fields it fills.
void readColor(const AttributeMap& atts, const char* name, const float def[3], float out[3]) {
  struct V {
    float x, y, z;
  } v{def[0], def[1], def[2]};
  v = atts.getVector3(name, v);
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// A cube map's own fog, read from the default file.
class CubeMapFog : public ICubeMapFog {
 public:
  void load() override { fog_.load(); }
  void apply(RenderTexture& source, RenderTexture& target) override { fog_.render(&source, &target); }

 private:
  Fog fog_;
};
}  // namespace

void Fog::installCubeMapFog() {
  ICubeMapFog::setFactory([]() -> std::unique_ptr<ICubeMapFog> { return std::unique_ptr<ICubeMapFog>(new CubeMapFog); });
}

Fog::~Fog() { PropertiesRegistry::get().remove(this); }

bool Fog::load() {
  const bool ok = SerializerWrapper::load("data/render/" + stem_ + ".xml");
  // Registration and the loaded flag happen even when the file failed, so isFogLoaded tells that
  // load ran, not that it succeeded.
  PropertiesRegistry::get().add(stem_, this);
  fogLoaded_ = true;
  return ok;
}

void Fog::init() { load(); }

void Fog::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  readColor(atts, "fog_color", kColor, fog_color);
  readColor(atts, "fog_color_y", kColorY, fog_color_y);
  fog_intensity = atts.getFloat("fog_intensity", 0.02f);
  fog_intensity_y = atts.getFloat("fog_intensity_y", 0.02f);
  start_fog_ypos = atts.getFloat("start_fog_ypos", 0.0f);
}

void Fog::save(const std::string& path) {
  std::string name = path.empty() ? fileName : path;
  if (name.empty()) name = "data/render/" + stem_ + ".xml";
  openFile(name);
  openElement("properties", true);
  struct V {
    float x, y, z;
  };
  writeVector3("fog_color", V{fog_color[0], fog_color[1], fog_color[2]});
  writeVector3("fog_color_y", V{fog_color_y[0], fog_color_y[1], fog_color_y[2]});
  writeFloat("fog_intensity", fog_intensity);
  writeFloat("fog_intensity_y", fog_intensity_y);
  writeFloat("start_fog_ypos", start_fog_ypos);
  closeElement();
  closeFile();
}

void Fog::setShaderParams() {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  FogHandles& h = fogHandles();
  fx->SetFloat(h.intensity.get(fx), fog_intensity);
  fx->SetFloat(h.intensityY.get(fx), fog_intensity_y);
  fx->SetFloat(h.startY.get(fx), start_fog_ypos);
  fx->SetFloatArray(h.color.get(fx), fog_color, 3);
  fx->SetFloatArray(h.colorY.get(fx), fog_color_y, 3);
}

bool Fog::render(RenderTexture* source, RenderTexture* target) {
  Effect* fx = postEffect();
  if (fx == nullptr || source == nullptr) return false;
  setShaderParams();
  FogHandles& h = fogHandles();
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->CommitChanges();
  int w = 0, hgt = 0;
  targetSizeOf(target, &w, &hgt);
  // The draw's result is dropped: render returns true whenever the effect and source exist, even
  // when "tech_fog" is missing.
  drawFullScreen(fx, h.tech.get(fx), w, hgt);
  return true;
}
