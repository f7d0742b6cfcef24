#pragma once
// The reference counting and interface answers every device object of this folder shares.
#include <atomic>
#include <initializer_list>

#include "platform/com/Com.h"

namespace direct3d {

/// An atomic count that starts at one; release deletes the object at zero.
class RefCount {
 protected:
  ULONG addRef() { return ++refs_; }
  template <class T>
  ULONG release(T* self) {
    const ULONG left = --refs_;
    if (left == 0) delete self;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

/// QueryInterface for an object that is its interface: self (with a reference) for any of iids.
template <class Iface>
HRESULT answer(Iface* self, REFIID riid, void** ppv, std::initializer_list<IID> iids) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const IID& iid : iids)
    if (riid == iid) {
      *ppv = self;
      self->AddRef();
      return S_OK;
    }
  return E_NOINTERFACE;
}

}  // namespace direct3d
