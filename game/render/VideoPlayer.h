#pragma once
// Plays the Ogg Theora videos of data/videos/ into textures: one kit manager
// (its worker thread decodes), one Video per name. Everything here runs on the
// main thread, including the copy of each new frame into its texture.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/render/Video.h"

class TheoraVideoManager;

class VideoPlayer {
 public:
  /// The one player, built on first use and destroyed at exit.
  static VideoPlayer& instance();

  /// Not created; no kit manager until init.
  VideoPlayer();
  /// Clears every video and the kit manager.
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  /// Creates the kit manager with one decoding thread, once until the next clear.
  void init();
  /// Advances playback by the frame delta of the game timer and copies due frames.
  void update();
  /// Advances playback by seconds and copies every enabled video's due frame into its texture.
  void update(float seconds);
  /// The video of that name, loaded from data/videos/ on first use; null when no file makes one.
  /// A file that does not play is named once with what is wrong and what stands in; when no file
  /// of the name is there, "no video" is said once.
  Video* get(const std::string& name);
  /// The video of that name the player holds now, null when none (never loads one).
  Video* find(const std::string& name) const;
  /// Stops and forgets the video of that name; nothing when there is none.
  void removeVideo(const std::string& name);
  /// Stops and forgets that video; nothing when the player does not hold it.
  void removeVideo(Video* video);
  /// Stops and forgets every video and the kit manager (init makes a fresh one).
  void clear();

  /// True between init and clear.
  bool isCreated() const { return created_; }
  /// Number of videos held.
  size_t getNumVideos() const { return videos_.size(); }
  /// The kit manager, or null before init.
  TheoraVideoManager* getManager() const { return manager_.get(); }
  /// True when the player still holds exactly this video (same object and same id).
  bool holds(const Video* video, uint64_t id) const;
  /// Changes whenever a video is removed or the player is cleared (holders check their video then).
  uint64_t getRemovalCount() const { return removals_; }

  /// Extensions tried, in order, after "data/videos/" + name.
  static constexpr const char* kExtensions[] = {".ogv", ".ogg", ".f4v", ".mkv"};

 private:
  // Loads one file; seen is set when it is there, damaged gets the reason when it does not play.
  std::unique_ptr<Video> loadFile(const std::string& path, bool* seen, std::vector<std::string>* damaged);
  void forget(std::map<std::string, Video*>::iterator it);

  bool created_ = false;
  std::unique_ptr<TheoraVideoManager> manager_;
  std::map<std::string, Video*> videos_;
  uint64_t removals_ = 0;
};
