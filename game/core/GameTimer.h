#pragma once
#include <cmath>
#include <cstdint>

#include "game/core/Singleton.h"

/// Frame timer: the raw time between ticks clamped to 0.2 s, smoothed (1 % of
/// each new sample) and multiplied by a time scale; also a frames-per-second
/// count over one second of scaled time and a time stamp in seconds. The level's
/// pause stops its time: the stamp stands and the deltas are 0 until it is resumed,
/// while the menu over it reads the clock's own time and delta.
class GameTimer : public Singleton<GameTimer> {
 public:
  /// Millisecond clock that wraps at 2^32 (the multimedia timer, or a test's fake).
  using Clock = uint32_t (*)();

  /// A timer reading the given clock (the platform's millisecond clock by default).
  explicit GameTimer(Clock clock = nullptr);

  /// One tick; called once per frame before input and the game update.
  void update();
  /// The level's time stamp in seconds: the clock's ms / 1000 plus 1, less the seconds paused;
  /// stands while paused, so stamps taken before a pause keep what was left of their wait.
  float getTime() const;
  /// Seconds on the clock plus 1, the paused ones included (the menu's commands and close).
  float getClockTime() const;
  /// Stops the level's time (true) or lets it go on from where it stood (false); the deltas
  /// stop from the next tick on, so a frame under way when the pause comes ends as it began.
  void setPaused(bool paused);
  /// Whether the level's time stands.
  bool isPaused() const { return paused_; }
  /// Reads another millisecond clock from now on (null: the platform's); lets tests step game time.
  void setClock(Clock clock);

  float delta;          ///< Scaled smoothed frame delta in seconds (what updates read); 0 while paused.
  /// The scaled smoothed delta whether paused or not: the menu's fades run on it over the paused level.
  float clockDelta;
  /// Smoothed frame delta in seconds, before scaling; it goes on over a pause, so the first
  /// frame after one steps by a frame's time, not by the time spent paused.
  float smoothedDelta;
  /// Scaled seconds the last frame took on the clock, neither clamped nor smoothed: the time a
  /// person waited, which on a slow machine (a frame a second) runs far ahead of the deltas; 0 while paused.
  float frameTime = 1.0f / 60.0f;
  int frameCount = 0;   ///< Ticks so far.
  int fps = 0;          ///< Frame count of the last completed second of scaled time.
  float timeScale = 1.0f;  ///< 1 normally, 0 freezes every delta ("timerSpeed" of the scripts).

 private:
  float clockSeconds() const { return static_cast<float>(clock_() / 1000.0); }

  Clock clock_;
  float origin_ = -1.0f;  // moves on by the seconds of each pause
  bool paused_ = false;
  float pausedAt_ = 0.0f;  // getTime() while paused
  uint32_t lastTick_ = 0xFFFFFFFFu;  // so the first tick sees a huge gap and clamps to 0.2 s
  float secondWindow_ = 0.0f;
  int framesInWindow_ = 0;
};

/// The game timer's time stamp in seconds (GameTimer::get().getTime()), for the components
/// that time their states by it.
inline float gameTime() { return GameTimer::get().getTime(); }

/// Game time of one step of the per-frame rules that move the player: they were tuned at 60
/// frames a second, so a longer frame applies them once per 1/60 s it spans.
constexpr float kTuningTick = 1.0f / 60.0f;

/// What a rule that keeps the fraction keep of a quantity per 1/60 s leaves of it after dt
/// seconds: keep at 60 frames a second, keep^(dt * 60) at any other rate.
inline float keptOver(float keep, float dt) { return std::pow(keep, dt / kTuningTick); }

/// The part of a gap that a rule closing the fraction take of it per 1/60 s has closed after dt
/// seconds: take at 60 frames a second, and never more than the whole gap however long the frame.
inline float takenOver(float take, float dt) { return 1.0f - keptOver(take < 1.0f ? 1.0f - take : 0.0f, dt); }
