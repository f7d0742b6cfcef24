/*
 * Copies of a media type own their format bytes in format_ and hold their own reference on pUnk;
 * pbFormat points into format_ or is null.
 */
#include "platform/dshow/MediaType.h"

CMediaType::CMediaType() : AM_MEDIA_TYPE() { formattype = FORMAT_None; }

CMediaType::CMediaType(const AM_MEDIA_TYPE& mt) : AM_MEDIA_TYPE() { copyFrom(mt); }

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE() { copyFrom(other); }

CMediaType& CMediaType::operator=(const CMediaType& other) {
  if (this != &other) {
    // The old pUnk is released first because copyFrom overwrites the pointer.
    SafeRelease(&pUnk);
    copyFrom(other);
  }
  return *this;
}

CMediaType::~CMediaType() { SafeRelease(&pUnk); }

void CMediaType::copyFrom(const AM_MEDIA_TYPE& mt) {
  // The plain copy also takes the source's pbFormat, which the next lines repoint at the owned
  // bytes; a null source block gives an empty one of size zero.
  static_cast<AM_MEDIA_TYPE&>(*this) = mt;
  if (pUnk) pUnk->AddRef();
  format_.assign(mt.pbFormat, mt.pbFormat ? mt.pbFormat + mt.cbFormat : mt.pbFormat);
  cbFormat = ULONG(format_.size());
  pbFormat = format_.empty() ? nullptr : format_.data();
}

void CMediaType::SetFormat(const void* bytes, ULONG size) {
  const BYTE* b = static_cast<const BYTE*>(bytes);
  format_.assign(b, b ? b + size : b);
  cbFormat = ULONG(format_.size());
  pbFormat = format_.empty() ? nullptr : format_.data();
}

void CMediaType::Reset() {
  SafeRelease(&pUnk);
  static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{};
  formattype = FORMAT_None;
  format_.clear();
}
