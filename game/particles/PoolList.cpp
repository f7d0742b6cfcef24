/*
 * Growth step PoolList::add uses when every slot is taken.
 */
#include "game/particles/PoolList.h"

#include <cmath>

size_t poolListGrownSize(size_t length) {
  const float grown = static_cast<float>(length + 1) * 1.5f;
  return static_cast<size_t>(std::ceil(grown));
}
