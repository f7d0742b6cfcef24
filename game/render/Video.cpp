#include "game/render/Video.h"

#include <atomic>

#include "game/core/Log.h"
#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"
#include "platform/theoraplayer/TheoraVideoManager.h"

namespace {
// Ids start at 1 and stay unique across threads because the increment is atomic.
std::atomic<uint64_t> gNextVideoId{1};
}

Video::Video(VideoPlayer* owner) : owner_(owner), id_(gNextVideoId++) {}

Video::~Video() {
  destroyClip();
  texture_.release();
}

// A video without a clip counts as done.
bool Video::isDone() const { return !clip_ || clip_->isDone(); }

bool Video::load(TheoraVideoManager& kit, const std::string& path, std::string* why) {
  TheoraVideoClip* clip = kit.createVideoClip(path, TH_BGRX, 0, false);
  if (!clip) {
    *why = kit.getLastError();
    return false;
  }
  // The clip's frames are BGRX bytes, which is A8R8G8B8 in memory order.
  texture_.release();
  // The texture matches the clip's size and is dynamic so frames can be rewritten each time one is
  // shown.
  if (!texture_.createWithUsage(clip->getWidth(), clip->getHeight(), D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN,
                                D3DUSAGE_DYNAMIC)) {
    Log::warning("video %s: no %dx%d texture for its frames", path.c_str(), clip->getWidth(), clip->getHeight());
    texture_.release();
    // When the texture can't be made, the new clip is destroyed and kit_, clip_ and path_ are left
    // unchanged.
    kit.destroyVideoClip(clip);
    return false;
  }
  kit_ = &kit;
  clip_ = clip;
  path_ = path;
  // The clip loops automatically and is started from its beginning.
  clip_->setAutoRestart(true);
  clip_->restart();
  loaded_ = true;
  return true;
}

bool Video::upload(const TheoraVideoFrame& frame) {
  if (!texture_.getTexture()) return false;
  // Rows are whole 32-bit pixels, so the stride counts in words; a frame larger
  // than the texture is cut to it.
  if (!texture_.upload(reinterpret_cast<const uint32_t*>(frame.getBuffer()), frame.getStride() / 4,
                       frame.getWidth(), frame.getHeight()))
    return false;
  // The frame number and loop iteration record which frame is currently shown.
  shownFrame_ = long(frame.getFrameNumber());
  shownIteration_ = frame.getIteration();
  return true;
}

void Video::destroyClip() {
  // Without kit_, no clip was ever loaded through a manager, so only the fields are reset.
  if (clip_ && kit_) kit_->destroyVideoClip(clip_);
  clip_ = nullptr;
  path_.clear();
}
