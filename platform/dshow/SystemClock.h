#pragma once
// A reference clock over the monotonic clock, for hosts that schedule samples.
#include <atomic>

#include "platform/dshow/DShow.h"

class CSystemClock : public IReferenceClock {
 public:
  /// A clock with one reference.
  static CSystemClock* Create() { return new CSystemClock(); }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTime(REFERENCE_TIME* time) override;

 private:
  CSystemClock() = default;
  virtual ~CSystemClock() = default;
  std::atomic<ULONG> refs_{1};
};
