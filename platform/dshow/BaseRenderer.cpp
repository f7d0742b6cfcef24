#include "platform/dshow/BaseRenderer.h"

#include <chrono>

// ---------------------------------------------------------------- filter

CBaseFilter::CBaseFilter(const char* name, REFCLSID clsid) : clsid_(clsid), name_(name) {}

CBaseFilter::~CBaseFilter() { SafeRelease(&m_pClock); }

ULONG CBaseFilter::AddRef() { return ++refs_; }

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
  m_tStart = start;
  m_State = State_Running;
  OnStateChanged();
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(&m_InterfaceLock);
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

// ---------------------------------------------------------------- input pin

CRendererInputPin::~CRendererInputPin() { SafeRelease(&connector_); }

HRESULT CRendererInputPin::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IPin)
    *ppv = static_cast<IPin*>(this);
  else if (riid == IID_IMemInputPin)
    *ppv = static_cast<IMemInputPin*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CRendererInputPin::AddRef() { return renderer_->AddRef(); }

ULONG CRendererInputPin::Release() { return renderer_->Release(); }

HRESULT CRendererInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  CAutoLock lock(&renderer_->m_InterfaceLock);
  if (connector_) return VFW_E_ALREADY_CONNECTED;
  if (renderer_->m_State != State_Stopped) return VFW_E_NOT_STOPPED;
  const CMediaType type(*mt);
  if (renderer_->CheckMediaType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  const HRESULT hr = renderer_->SetMediaType(&type);
  if (FAILED(hr)) return hr;
  mt_ = type;
  connector_ = connector;
  connector_->AddRef();
  return S_OK;
}

HRESULT CRendererInputPin::Disconnect() {
  CAutoLock lock(&renderer_->m_InterfaceLock);
  if (renderer_->m_State != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!connector_) return S_FALSE;
  renderer_->BreakConnect();
  SafeRelease(&connector_);
  mt_.Reset();
  return S_OK;
}

HRESULT CRendererInputPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  const CMediaType type(*mt);
  return renderer_->CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample) { return renderer_->Receive(sample); }

// ---------------------------------------------------------------- renderer

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, IUnknown*, HRESULT*)
    : CBaseFilter(name, clsid), pin_(this) {}

CBaseRenderer::~CBaseRenderer() = default;

HRESULT CBaseRenderer::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  if (!(id[0] == u'I' && id[1] == u'n' && id[2] == 0)) return VFW_E_NOT_FOUND;
  *pin = &pin_;
  pin_.AddRef();
  return S_OK;
}

HRESULT CBaseRenderer::SetMediaType(const CMediaType*) { return S_OK; }

HRESULT CBaseRenderer::BreakConnect() { return S_OK; }

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  std::unique_lock<CCritSec> lock(m_InterfaceLock);
  for (;;) {
    if (!pin_.IsConnected()) return VFW_E_NOT_CONNECTED;
    if (m_State == State_Stopped) return VFW_E_WRONG_STATE;
    if (m_State == State_Paused) {
      stateChanged_.wait(lock);
      continue;
    }
    REFERENCE_TIME start = 0, end = 0, now = 0;
    if (m_pClock && sample->GetTime(&start, &end) == S_OK && m_pClock->GetTime(&now) == S_OK &&
        now < m_tStart + start) {
      // Wait in slices, so a clock that moves by other rules than ours is asked again.
      const REFERENCE_TIME ahead = m_tStart + start - now;
      const auto wait = std::chrono::microseconds(ahead < 100000 ? ahead / 10 + 1 : 10000);
      stateChanged_.wait_for(lock, wait);
      continue;
    }
    break;
  }
  CAutoLock rendererLock(&m_RendererLock);
  return DoRenderSample(sample);
}
