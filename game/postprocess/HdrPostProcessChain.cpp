#include "game/postprocess/HdrPostProcessChain.h"

#include "game/core/PropertiesRegistry.h"
#include "game/render/RenderTexture.h"

HdrPostProcessChain::~HdrPostProcessChain() {
  PropertiesRegistry::get().remove(&hdrEditor_);
  PropertiesRegistry::get().remove(&godRaysEditor_);
}

void HdrPostProcessChain::init() {
  fog_.load();
  PropertiesRegistry::get().add("hdr", &hdrEditor_);
  hdrProperties_.load("data/render/hdr.xml");
  PropertiesRegistry::get().add("god_rays", &godRaysEditor_);
  godRaysProperties_.load("data/render/god_rays.xml");
}

bool HdrPostProcessChain::run(RenderTexture* source, RenderTexture* destination) {
  if (source == nullptr || destination == nullptr || destination->surface == nullptr || postEffect() == nullptr)
    return false;
  destination->begin();
  const bool drawn = fog_.render(source, destination);
  destination->end();
  return drawn;
}
