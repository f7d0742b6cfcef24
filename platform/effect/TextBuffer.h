#pragma once
// A reference-counted block of bytes, here the compiler's text (ID3DXBuffer).
#include <string>

#include "platform/d3d9/Unknown.h"

class TextBuffer : public Unknown {
 public:
  /// Makes a buffer holding the text and a terminating zero.
  static TextBuffer* create(const std::string& text) { return new TextBuffer(text); }
  /// Start of the bytes (a zero-terminated string).
  void* GetBufferPointer() { return text_.data(); }
  /// Size in bytes, including the terminating zero.
  size_t GetBufferSize() const { return text_.size() + 1; }

 private:
  explicit TextBuffer(const std::string& t) : text_(t) {}
  std::string text_;
};

typedef TextBuffer ID3DXBuffer;
typedef TextBuffer* LPD3DXBUFFER;
