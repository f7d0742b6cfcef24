#pragma once
// A debugging aid: listens to every event on the global dispatcher and keeps a
// short list of lines naming the latest events, newest first, plus periodic
// lines on the player's and the camera's orientation. Its debug render draws
// the list and lets lines expire. Nothing drives it in the game; a caller
// that wants the on-screen list runs its update and renderDebug.
#include <deque>
#include <string>

#include "game/core/Component.h"

class EventMonitor : public Component {
 public:
  /// An empty monitor; init fills it.
  EventMonitor();
  /// Nothing to release: its listener is gone with the dispatcher's clear or its markForRemoval.
  ~EventMonitor() override;

  /// Unsubscribes from the global dispatcher; the removal mark is not set.
  void markForRemoval() override;
  /// Six empty lines, capacity 6, threshold 1 s; subscribes onEvent to "*" on the global dispatcher.
  void init() override;
  /// Advances by the frame delta of the game timer (see advance).
  void update() override;
  /// Draws the lines and expires the oldest, with the frame delta of the game timer (see drawAndExpire).
  void renderDebug() override;

  /// Puts the event's line ("name" or "name: type") at the front.
  void onEvent(Event& event);
  /// Adds the delta (seconds); every 2 s puts the player and camera lines at the front.
  void advance(float delta);
  /// Draws "events:" and the lines, then adds the delta (seconds) to the expiry timer and drops the oldest line when due.
  void drawAndExpire(float delta);

  /// The lines, newest first.
  const std::deque<std::string>& getLines() const { return lines_; }
  /// Seconds a line lives before the oldest is dropped.
  float getExpiryThreshold() const { return expiryThreshold_; }

 private:
  void pushLine(const std::string& line);

  std::deque<std::string> lines_;
  int capacity_ = 6;
  float expiryTimer_ = 0.0f;
  float expiryThreshold_ = 1.0f;
  float sampleTimer_ = 0.0f;
};
