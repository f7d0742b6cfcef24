/*
 * Forwards pin calls to its CBaseRenderer: negotiation checks and stores the type under the
 * filter's interface lock, and samples go straight to the renderer's Receive.
 */
#include "platform/dshow/RendererInputPin.h"

#include "platform/dshow/BaseRenderer.h"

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

// The pin shares the filter's reference count, so a reference to the pin keeps the whole filter
// alive.
ULONG CRendererInputPin::AddRef() { return renderer_->AddRef(); }

ULONG CRendererInputPin::Release() { return renderer_->Release(); }

HRESULT CRendererInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  CAutoLock lock(&renderer_->m_InterfaceLock);
  if (connector_) return VFW_E_ALREADY_CONNECTED;
  if (renderer_->m_State != State_Stopped) return VFW_E_NOT_STOPPED;
  const CMediaType type(*mt);
  // Only S_OK accepts; S_FALSE or an error from CheckMediaType rejects the type.
  if (renderer_->CheckMediaType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  const HRESULT hr = renderer_->SetMediaType(&type);
  if (FAILED(hr)) return hr;
  // The type and connector are stored only after SetMediaType succeeds, so a failed call leaves
  // the pin unconnected.
  mt_ = type;
  connector_ = connector;
  connector_->AddRef();
  return S_OK;
}

HRESULT CRendererInputPin::Disconnect() {
  CAutoLock lock(&renderer_->m_InterfaceLock);
  if (renderer_->m_State != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!connector_) return S_FALSE;
  // The renderer is told before the connector and the type are dropped.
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
