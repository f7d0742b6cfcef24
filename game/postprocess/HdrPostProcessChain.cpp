#include "game/postprocess/HdrPostProcessChain.h"

#include "game/render/RenderTexture.h"

void HdrPostProcessChain::init() { fog_.load(); }

bool HdrPostProcessChain::run(RenderTexture* source, RenderTexture* destination) {
  if (source == nullptr || destination == nullptr || destination->surface == nullptr || postEffect() == nullptr)
    return false;
  destination->begin();
  const bool drawn = fog_.render(source, destination);
  destination->end();
  return drawn;
}
