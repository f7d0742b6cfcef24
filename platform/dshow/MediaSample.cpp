/*
 * Keeps one sample's bytes in an owned vector, with an atomic reference count, a valid-data length
 * and an optional time stamp; the last Release deletes the object.
 */
#include "platform/dshow/MediaSample.h"

// A negative size is clamped to zero, so the size_t conversion in the constructor stays in range.
CMediaSample* CMediaSample::Create(LONG size) { return new CMediaSample(size < 0 ? 0 : size); }

HRESULT CMediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IMediaSample) return E_NOINTERFACE;
  *ppv = static_cast<IMediaSample*>(this);
  AddRef();
  return S_OK;
}

ULONG CMediaSample::AddRef() { return ++refs_; }

ULONG CMediaSample::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = data_.data();
  return S_OK;
}

LONG CMediaSample::GetSize() { return LONG(data_.size()); }

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start || !end) return E_POINTER;
  if (!timed_) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = start_;
  *end = end_;
  return S_OK;
}

HRESULT CMediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) {
  timed_ = start != nullptr;
  start_ = start ? *start : 0;
  // Without an end the sample spans one unit: start 400 with a null end gives end 401, while a
  // null start leaves it unstamped with start 0.
  end_ = end ? *end : start_ + 1;
  return S_OK;
}

LONG CMediaSample::GetActualDataLength() { return actual_; }

HRESULT CMediaSample::SetActualDataLength(LONG bytes) {
  if (bytes < 0 || size_t(bytes) > data_.size()) return E_INVALIDARG;
  actual_ = bytes;
  return S_OK;
}
