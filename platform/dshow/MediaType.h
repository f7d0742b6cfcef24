#pragma once
// A media type that owns its format block.
#include <vector>

#include "platform/dshow/DShow.h"

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const AM_MEDIA_TYPE& mt);
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();

  /// Copies a format block (and its size) into the type.
  void SetFormat(const void* bytes, ULONG size);
  /// The type's format block, or null when it is shorter than size bytes.
  const BYTE* Format(ULONG size) const { return cbFormat >= size && pbFormat ? pbFormat : nullptr; }
  /// Clears the type to nothing (no major type, no format).
  void Reset();

 private:
  void copyFrom(const AM_MEDIA_TYPE& mt);
  std::vector<BYTE> format_;
};
