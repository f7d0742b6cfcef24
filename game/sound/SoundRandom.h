#pragma once
// The sound components' own random stream. It follows the C runtime's rules
// (the 15-bit LCG, restarted from a start value) so the choices keep their
// pattern, but restarting it leaves every other user of rand untouched.
class SoundRandom {
 public:
  /// Restarts the stream from the value.
  void srand(unsigned start) { state_ = start; }
  /// Next value 0..32767.
  int rand() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

 private:
  unsigned state_ = 1;
};
