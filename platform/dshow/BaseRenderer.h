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
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/dshow/MediaType.h"

/// A lock that its owner may take again, as the pipeline's critical sections allow.
class CCritSec {
 public:
  void Lock() { m_.lock(); }
  void Unlock() { m_.unlock(); }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

/// Holds a CCritSec for a scope.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* cs) : cs_(cs) { cs_->Lock(); }
  ~CAutoLock() { cs_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* cs_;
};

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
  const char* name_;
};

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
