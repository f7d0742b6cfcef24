#pragma once
// A full-screen GUI quad showing the current frame of a video of the video
// player, the video named like the owner entity (the credits play on
// "creditos"). Shows nothing until played; leaves the screen when the video
// ends, is stopped, or is taken away by the player.
#include <cstdint>

#include "game/render/GUIEffectComp.h"

class Video;

class GUIVideoComp : public GUIEffectComp {
 public:
  /// Technique "tech_image2d", no video.
  GUIVideoComp();

  /// Joins the active list but stays inactive until played.
  void init() override;
  /// Takes the owner's video from the video player, spans the screen with it and shows it; nothing without one.
  void play() override;
  /// The same as play.
  void playVideo();
  /// Shows the video's current frame; leaves the screen and the player when the video has ended.
  void update() override;
  /// Removes the video from the player, forgets it and leaves the active list.
  void stopVideo();

  /// The video being shown, or null.
  Video* getVideo() const { return video_; }

 private:
  bool videoStillHeld();

  Video* video_ = nullptr;
  uint64_t videoId_ = 0;
  uint64_t removalsSeen_ = 0;
};
