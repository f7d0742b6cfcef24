#pragma once
// What an upstream filter hands a renderer: a sample in memory of its own.
#include <atomic>
#include <vector>

#include "platform/dshow/DShow.h"

class CMediaSample : public IMediaSample {
 public:
  /// A sample of size bytes (all of them valid) with one reference.
  static CMediaSample* Create(LONG size);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetPointer(BYTE** buffer) override;
  LONG GetSize() override;
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) override;
  LONG GetActualDataLength() override;
  HRESULT SetActualDataLength(LONG bytes) override;

 private:
  explicit CMediaSample(LONG size) : data_(size_t(size)), actual_(size) {}
  virtual ~CMediaSample() = default;
  std::atomic<ULONG> refs_{1};
  std::vector<BYTE> data_;
  LONG actual_;
  bool timed_ = false;
  REFERENCE_TIME start_ = 0, end_ = 0;
};
