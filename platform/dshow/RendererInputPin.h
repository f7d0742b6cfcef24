#pragma once
// The renderer's input pin: media-type negotiation and sample delivery, on
// behalf of its CBaseRenderer.
#include "platform/dshow/MediaType.h"

class CBaseRenderer;

/// The renderer's one input pin, named "In". Its references are the filter's.
class CRendererInputPin : public IPin, public IMemInputPin {
 public:
  explicit CRendererInputPin(CBaseRenderer* renderer) : renderer_(renderer) {}
  ~CRendererInputPin();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT Disconnect() override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT Receive(IMediaSample* sample) override;

  /// Whether an upstream pin is connected (call with the interface lock held).
  bool IsConnected() const { return connector_ != nullptr; }
  /// The connected media type (valid while connected; interface lock held).
  const CMediaType& CurrentMediaType() const { return mt_; }

 private:
  CBaseRenderer* renderer_;
  IPin* connector_ = nullptr;
  CMediaType mt_;
};
