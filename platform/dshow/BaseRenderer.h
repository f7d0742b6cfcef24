#pragma once
// The base classes a renderer filter is built on: a filter with its states and
// clock, one input pin that negotiates the media type and takes samples, and the
// renderer that schedules each sample against the clock and hands it to
// DoRenderSample.
//
// Locks: the interface lock guards the filter's state and connection; the
// renderer lock guards what the derived renderer keeps of its samples. A sample
// is handed over with both held, interface lock first; whoever needs both takes
// them in that order.
//
// Not provided: seeking (position pass-through), the filter-mapper setup
// interface, flushing and end-of-stream; a paused renderer holds samples back
// until it runs or stops instead of showing a first frame.
#include <condition_variable>

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/RendererInputPin.h"

class CBaseRenderer : public CBaseFilter {
 public:
  /// The filter starts with no references; phr is left as it is (nothing here can fail).
  CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr);
  ~CBaseRenderer() override;

  HRESULT FindPin(LPCWSTR id, IPin** pin) override;

  /// Whether the renderer takes a media type (any thread, no lock of the base's held).
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  /// Hands over a sample that is due, with the interface and renderer locks held.
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  /// The type a connection settled on, with the interface lock held.
  virtual HRESULT SetMediaType(const CMediaType* mt);
  /// The connection is going, with the interface lock held.
  virtual HRESULT BreakConnect();

  /// The streaming thread's delivery: waits until the sample is due, then hands it over.
  HRESULT Receive(IMediaSample* sample);
  /// The input pin.
  CRendererInputPin* GetPin() { return &pin_; }

 protected:
  void OnStateChanged() override { stateChanged_.notify_all(); }

  CCritSec m_RendererLock;

 private:
  CRendererInputPin pin_;
  std::condition_variable_any stateChanged_;
  friend class CRendererInputPin;
};
