/*
 * Implements the filter base: COM reference counting and identity, the stopped, paused and running
 * states, and the reference clock. Each state or clock change is made under the interface lock and
 * followed by OnStateChanged, which CBaseRenderer uses to wake samples waiting in Receive.
 */
#include "platform/dshow/BaseFilter.h"

CBaseFilter::CBaseFilter(const char* name, REFCLSID clsid) : clsid_(clsid), name_(name) {}

CBaseFilter::~CBaseFilter() { SafeRelease(&m_pClock); }

ULONG CBaseFilter::AddRef() { return ++refs_; }

// The count starts at 0, so the first AddRef or QueryInterface makes it 1. The release that brings
// it back to 0 deletes the filter.
ULONG CBaseFilter::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter) {
    *ppv = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  CAutoLock lock(&m_InterfaceLock);
  m_State = State_Stopped;
  OnStateChanged();
  return S_OK;
}

HRESULT CBaseFilter::Pause() {
  CAutoLock lock(&m_InterfaceLock);
  m_State = State_Paused;
  OnStateChanged();
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(&m_InterfaceLock);
  // The renderer schedules each sample at this start time plus the sample's own start time.
  m_tStart = start;
  m_State = State_Running;
  OnStateChanged();
  return S_OK;
}

// The timeout is ignored, and the state is answered at once.
HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(&m_InterfaceLock);
  // The new clock is referenced before the old one is released, so setting the current clock again
  // does not free it in between.
  if (clock) clock->AddRef();
  SafeRelease(&m_pClock);
  m_pClock = clock;
  OnStateChanged();
  return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  *clock = m_pClock;
  if (m_pClock) m_pClock->AddRef();
  return S_OK;
}
