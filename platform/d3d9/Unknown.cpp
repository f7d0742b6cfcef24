/*
 * Release uses the decrement's result and never reads refs_ after a delete.
 */
#include "platform/d3d9/Unknown.h"

uint32_t Unknown::AddRef() { return ++refs_; }

uint32_t Unknown::Release() {
  const uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}
