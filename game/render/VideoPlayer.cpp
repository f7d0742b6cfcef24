#include "game/render/VideoPlayer.h"

#include <cstdio>
#include <vector>

#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoManager.h"

namespace {
const char* const kVideoFolder = "data/videos/";
}

VideoPlayer& VideoPlayer::instance() {
  static VideoPlayer player;
  return player;
}

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() { clear(); }

void VideoPlayer::init() {
  if (created_) return;
  manager_ = std::make_unique<TheoraVideoManager>(1);
  created_ = true;
}

void VideoPlayer::update() { update(GameTimer::get().delta); }

void VideoPlayer::update(float seconds) {
  if (!manager_) return;
  manager_->update(seconds);
  for (auto& entry : videos_) {
    Video* video = entry.second;
    TheoraVideoClip* clip = video->getClip();
    if (!video->isEnabled() || !clip) continue;
    // Only a frame that is due is copied: one locked copy per new frame.
    TheoraVideoFrame* frame = clip->getNextFrame();
    if (!frame) continue;
    video->upload(*frame);
    clip->popFrame();
  }
}

Video* VideoPlayer::get(const std::string& name) {
  const auto found = videos_.find(name);
  if (found != videos_.end()) return found->second;
  // A video asked for before boot still plays: the kit is what loading needs.
  init();
  // Each file met that does not play is reported once the stand-in is known (each once:
  // a miss is looked for again on the next request).
  std::vector<std::string> damaged;
  bool seen = false;
  Video* loaded = nullptr;
  for (const char* extension : kExtensions) {
    std::unique_ptr<Video> video = loadFile(kVideoFolder + name + extension, &seen, &damaged);
    if (!video) continue;
    loaded = video.release();
    videos_.emplace(name, loaded);
    break;
  }
  for (const std::string& why : damaged) {
    const std::string key = "video:" + why.substr(0, why.find(": "));
    if (loaded != nullptr)
      Log::errorOnce(key, "%s; %s stands in", why.c_str(), loaded->getPath().c_str());
    else
      Log::errorOnce(key, "%s; nothing is shown in its place", why.c_str());
  }
  // "No video" only when no file of the name is there at all.
  if (!seen)
    Log::errorOnce("video:" + name, "no video %s%s (.ogv, .ogg, .f4v, .mkv)", kVideoFolder, name.c_str());
  // A miss is not cached: the next request looks on disk again.
  return loaded;
}

Video* VideoPlayer::find(const std::string& name) const {
  const auto found = videos_.find(name);
  return found == videos_.end() ? nullptr : found->second;
}

std::unique_ptr<Video> VideoPlayer::loadFile(const std::string& path, bool* seen,
                                             std::vector<std::string>* damaged) {
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) return nullptr;
  std::fclose(probe);
  *seen = true;
  auto video = std::make_unique<Video>(this);
  std::string why;
  if (!video->load(*manager_, path, &why)) {
    if (!why.empty()) damaged->push_back(why);
    return nullptr;
  }
  return video;
}

void VideoPlayer::forget(std::map<std::string, Video*>::iterator it) {
  Video* video = it->second;
  video->destroyClip();
  videos_.erase(it);
  if (video->getOwner() == this) delete video;
  ++removals_;
}

void VideoPlayer::removeVideo(const std::string& name) {
  const auto it = videos_.find(name);
  if (it != videos_.end()) forget(it);
}

void VideoPlayer::removeVideo(Video* video) {
  for (auto it = videos_.begin(); it != videos_.end(); ++it) {
    if (it->second == video) {
      forget(it);
      return;
    }
  }
}

bool VideoPlayer::holds(const Video* video, uint64_t id) const {
  if (!video) return false;
  for (const auto& entry : videos_)
    if (entry.second == video) return video->getId() == id;
  return false;
}

void VideoPlayer::clear() {
  for (auto& entry : videos_) {
    Video* video = entry.second;
    // Clips go before the manager that runs them.
    video->destroyClip();
    if (video->getOwner() == this) delete video;
  }
  ++removals_;
  videos_.clear();
  manager_.reset();
  created_ = false;
}
