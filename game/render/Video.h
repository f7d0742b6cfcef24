#pragma once
// One video of the video player: a clip of the Theora kit and the dynamic
// texture that receives its frames. Made, fed and destroyed by VideoPlayer on
// the main thread; the kit's worker thread never touches the texture.
#include <cstdint>
#include <string>

#include "game/render/RenderTexture.h"

class TheoraVideoClip;
class TheoraVideoFrame;
class TheoraVideoManager;
class VideoPlayer;

class Video {
 public:
  /// An empty, enabled video without clip or texture, made by owner (may be null).
  explicit Video(VideoPlayer* owner);
  /// Releases the texture and destroys a clip that is still there.
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  /// The texture holding the last copied frame (null until the video is loaded).
  Texture* getTexture() const { return texture_.getTexture(); }
  /// True when the clip has shown its last frame (never for a looping clip); true without a clip.
  bool isDone() const;
  /// The file the clip was made from; empty once the clip is destroyed.
  const std::string& getPath() const { return path_; }
  /// True once the clip and the texture exist.
  bool isLoaded() const { return loaded_; }
  /// Whether the player copies new frames into the texture.
  bool isEnabled() const { return enabled_; }
  /// Starts or stops copying new frames; a stopped video keeps its last frame.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  /// The player that made the video, or null.
  VideoPlayer* getOwner() const { return owner_; }
  /// The kit's clip, or null once destroyed.
  TheoraVideoClip* getClip() const { return clip_; }
  /// Number of the last frame copied into the texture within its pass, -1 before the first.
  long getShownFrameNumber() const { return shownFrame_; }
  /// Completed loops before the last copied frame.
  unsigned getShownIteration() const { return shownIteration_; }
  /// A number no other video of this process carries (lets holders tell a new video from an old one).
  uint64_t getId() const { return id_; }

  /// Makes the clip from path through the kit (output BGRX), loops it, makes the texture and
  /// starts playback; false, with nothing kept, when the kit cannot make a clip (why gets the
  /// kit's reason, naming the file) or a texture (warned about here).
  bool load(TheoraVideoManager& kit, const std::string& path, std::string* why);
  /// Copies frame into the texture (one locked copy); false when the lock fails.
  bool upload(const TheoraVideoFrame& frame);
  /// Destroys the clip through the kit and empties the path; the texture keeps the last frame.
  void destroyClip();

 private:
  bool enabled_ = true;
  std::string path_;
  TheoraVideoClip* clip_ = nullptr;
  TheoraVideoManager* kit_ = nullptr;
  RenderTexture texture_;
  bool loaded_ = false;
  VideoPlayer* owner_ = nullptr;
  long shownFrame_ = -1;
  unsigned shownIteration_ = 0;
  uint64_t id_;
};
