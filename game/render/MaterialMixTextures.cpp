/*
 * Manages a singly linked chain of blend nodes, each owning the node after it and holding up to
 * three texture pointers.
 */
#include "game/render/MaterialMixTextures.h"

MaterialMixTextures::~MaterialMixTextures() { delete next_; }

// The new node goes straight after this one, not at the tail: calling it twice on the head gives
// head, second, first.
MaterialMixTextures* MaterialMixTextures::appendNode() {
  MaterialMixTextures* node = new MaterialMixTextures(kind_);
  node->next_ = next_;
  next_ = node;
  return node;
}

bool MaterialMixTextures::addTexture(BaseTexture* texture) {
  if (count_ >= kNodeCapacity) return false;
  textures_[count_++] = texture;
  return true;
}

int MaterialMixTextures::collect(BaseTexture** out, int max) const {
  // Walk to the tail first without recursion depth surprises: chains are short.
  const MaterialMixTextures* nodes[64];
  int n = 0;
  for (const MaterialMixTextures* p = this; p != nullptr && n < 64; p = p->next_) nodes[n++] = p;
  int sent = 0;
  for (int i = n - 1; i >= 0; --i)
    for (int t = 0; t < nodes[i]->count_ && sent < max; ++t) out[sent++] = nodes[i]->textures_[t];
  return sent;
}
