#pragma once
// The class factory DllGetClassObject hands out: it makes filters.
#include <atomic>

#include "platform/com/Com.h"

class CPavexVideoRendererFactory : public IClassFactory {
 public:
  /// Counts itself in the module's objects; no references yet.
  CPavexVideoRendererFactory();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

  virtual ~CPavexVideoRendererFactory();

 private:
  std::atomic<ULONG> refs_{0};
};
