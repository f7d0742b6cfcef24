/*
 * The class factory that makes renderer filters. It counts itself and each server lock in
 * ModuleObjectCount, and hands each new filter out through the filter's own QueryInterface, which
 * gives the filter its first reference.
 */
#include "video_renderer/PavexVideoRendererFactory.h"

#include <new>

#include "video_renderer/PavexModule.h"
#include "video_renderer/PavexVideoRenderer.h"

CPavexVideoRendererFactory::CPavexVideoRendererFactory() { ++ModuleObjectCount; }

CPavexVideoRendererFactory::~CPavexVideoRendererFactory() { --ModuleObjectCount; }

HRESULT CPavexVideoRendererFactory::QueryInterface(REFIID riid, void** ppv) {
  if (IsBadWritePtr(ppv, sizeof(void*))) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CPavexVideoRendererFactory::AddRef() { return ++refs_; }

ULONG CPavexVideoRendererFactory::Release() {
  const ULONG left = --refs_;
  // The last Release deletes the factory, and its destructor lowers the module count.
  if (left == 0) delete this;
  return left;
}

HRESULT CPavexVideoRendererFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  if (IsBadWritePtr(ppv, sizeof(void*))) return E_POINTER;
  *ppv = nullptr;
  HRESULT hr = S_OK;
  CPavexVideoRenderer* filter = nullptr;
  try {
    filter = new CPavexVideoRenderer(&hr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The new filter has no references yet, so when the interface is refused it is deleted directly
  // rather than through Release.
  hr = static_cast<IBaseFilter*>(filter)->QueryInterface(riid, ppv);
  if (FAILED(hr)) delete filter;
  return hr;
}

HRESULT CPavexVideoRendererFactory::LockServer(BOOL lock) {
  if (lock)
    ++ModuleObjectCount;
  else
    --ModuleObjectCount;
  return S_OK;
}
