#pragma once
// A filter's COM identity, its states (stopped, paused, running) and the clock
// it runs by. The interface lock guards them.
#include <atomic>

#include "platform/dshow/CritSec.h"
#include "platform/dshow/DShow.h"

/// Filter states, the clock and COM identity.
class CBaseFilter : public IBaseFilter {
 public:
  CBaseFilter(const char* name, REFCLSID clsid);
  virtual ~CBaseFilter();

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
  ULONG AddRef() override;
  ULONG Release() override;
  /// Answers IUnknown, IPersist, IMediaFilter and IBaseFilter; derived filters add theirs.
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv);

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;

 protected:
  /// Called with the interface lock held after each state change.
  virtual void OnStateChanged() {}

  CCritSec m_InterfaceLock;
  FILTER_STATE m_State = State_Stopped;
  REFERENCE_TIME m_tStart = 0;
  IReferenceClock* m_pClock = nullptr;

 private:
  std::atomic<ULONG> refs_{0};
  CLSID clsid_;
  [[maybe_unused]] const char* name_;
};
