#pragma once
#include "game/core/Singleton.h"

/// The last character typed, and the switch that suspends the logic
/// controller's key handling while text is being entered.
class TextInputBuffer : public Singleton<TextInputBuffer> {
 public:
  /// Stores the character of a character message (8-bit code).
  void setLastChar(unsigned char c) { lastChar = c; }

  unsigned char lastChar = 255;   ///< Code of the last character typed; 255 before any.
  bool textEntryActive = false;   ///< While true the logic controller reads no keys.
};
