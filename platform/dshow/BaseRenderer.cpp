/*
 * Implements the renderer's pin lookup and sample delivery. Receive holds the interface lock and
 * waits on the state-change condition while the filter is paused or the sample is early by the
 * clock. It then hands the sample to DoRenderSample while also holding the renderer lock.
 */
#include "platform/dshow/BaseRenderer.h"

#include <chrono>

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, IUnknown*, HRESULT*)
    : CBaseFilter(name, clsid), pin_(this) {}

CBaseRenderer::~CBaseRenderer() = default;

HRESULT CBaseRenderer::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  // Only the identifier "In" finds the single input pin.
  if (!(id[0] == u'I' && id[1] == u'n' && id[2] == 0)) return VFW_E_NOT_FOUND;
  *pin = &pin_;
  pin_.AddRef();
  return S_OK;
}

HRESULT CBaseRenderer::SetMediaType(const CMediaType*) { return S_OK; }

HRESULT CBaseRenderer::BreakConnect() { return S_OK; }

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // wait and wait_for release this lock while blocked, so Stop, Pause, Run and SetSyncSource can
  // take it and notify.
  std::unique_lock<CCritSec> lock(m_InterfaceLock);
  for (;;) {
    if (!pin_.IsConnected()) return VFW_E_NOT_CONNECTED;
    if (m_State == State_Stopped) return VFW_E_WRONG_STATE;
    if (m_State == State_Paused) {
      stateChanged_.wait(lock);
      continue;
    }
    REFERENCE_TIME start = 0, end = 0, now = 0;
    // Without a clock, a sample time or a clock time, the sample is handed over at once.
    if (m_pClock && sample->GetTime(&start, &end) == S_OK && m_pClock->GetTime(&now) == S_OK &&
        now < m_tStart + start) {
      // Wait in slices, so a clock that moves by other rules than ours is asked again.
      const REFERENCE_TIME ahead = m_tStart + start - now;
      // Times are in 100-nanosecond units, so ahead / 10 is microseconds. For example, a sample 5
      // ms ahead (50000) waits 5001 µs, and one 10 ms or more ahead waits in 10 ms slices.
      const auto wait = std::chrono::microseconds(ahead < 100000 ? ahead / 10 + 1 : 10000);
      stateChanged_.wait_for(lock, wait);
      continue;
    }
    break;
  }
  CAutoLock rendererLock(&m_RendererLock);
  return DoRenderSample(sample);
}
