#pragma once
// What the logic controller asks of the keyboard each update. The game hands
// it an adapter over the input manager; tests hand it a scripted one.
class KeyState {
 public:
  virtual ~KeyState() = default;
  /// True when the virtual key (0-254) is down now and was up the previous frame.
  virtual bool isKeyPressed(int virtualKey) const = 0;
  /// True when the input button went down this frame and has been held under 0.1 s.
  virtual bool isJustPressed(int button) const = 0;
};
