#include "game/render/Video.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d9/Texture.h"
#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"
#include "platform/theoraplayer/TheoraVideoManager.h"

namespace {
std::atomic<uint64_t> gNextVideoId{1};
}

Video::Video(VideoPlayer* owner) : owner_(owner), id_(gNextVideoId++) {}

Video::~Video() {
  destroyClip();
  if (texture_) texture_->Release();
}

bool Video::isDone() const { return !clip_ || clip_->isDone(); }

bool Video::load(TheoraVideoManager& kit, const std::string& path) {
  TheoraVideoClip* clip = kit.createVideoClip(path, TH_BGRX, 0, false);
  if (!clip) return false;
  // The clip's frames are BGRX bytes, which is A8R8G8B8 in memory order.
  Texture* texture = Texture::create(UINT(clip->getWidth()), UINT(clip->getHeight()), 1, D3DUSAGE_DYNAMIC,
                                     D3DFMT_A8R8G8B8);
  if (!texture) {
    kit.destroyVideoClip(clip);
    return false;
  }
  if (texture_) texture_->Release();
  kit_ = &kit;
  clip_ = clip;
  path_ = path;
  texture_ = texture;
  texWidth_ = clip->getWidth();
  texHeight_ = clip->getHeight();
  clip_->setAutoRestart(true);
  clip_->restart();
  loaded_ = true;
  return true;
}

bool Video::upload(const TheoraVideoFrame& frame) {
  if (!texture_) return false;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) return false;
  // A frame larger than the texture is cut to it, never written past it.
  const size_t rowBytes = size_t(std::min(frame.getWidth(), texWidth_)) * 4;
  const int rows = std::min(frame.getHeight(), texHeight_);
  const unsigned char* src = frame.getBuffer();
  unsigned char* dst = static_cast<unsigned char*>(locked.pBits);
  for (int r = 0; r < rows; ++r)
    std::memcpy(dst + size_t(r) * size_t(locked.Pitch), src + size_t(r) * size_t(frame.getStride()), rowBytes);
  texture_->UnlockRect(0);
  shownFrame_ = long(frame.getFrameNumber());
  shownIteration_ = frame.getIteration();
  return true;
}

void Video::destroyClip() {
  if (clip_ && kit_) kit_->destroyVideoClip(clip_);
  clip_ = nullptr;
  path_.clear();
}
