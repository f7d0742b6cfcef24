/*
 * Reports steady-clock time as a reference time and keeps an atomic reference count; the last
 * Release deletes the clock.
 */
#include "platform/dshow/SystemClock.h"

#include <chrono>

HRESULT CSystemClock::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IReferenceClock) return E_NOINTERFACE;
  *ppv = static_cast<IReferenceClock*>(this);
  AddRef();
  return S_OK;
}

ULONG CSystemClock::AddRef() { return ++refs_; }

ULONG CSystemClock::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Nanoseconds are divided by 100 and truncated, so 1,234,567,899 ns reads as 12,345,678.
HRESULT CSystemClock::GetTime(REFERENCE_TIME* time) {
  if (!time) return E_POINTER;
  *time = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count() /
          100;
  return S_OK;
}
