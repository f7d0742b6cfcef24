#include "game/render/GUIVideoComp.h"

#include "game/core/Log.h"
#include "game/render/GuiManager.h"
#include "game/render/VideoPlayer.h"
#include "platform/d3d9/Texture.h"

GUIVideoComp::GUIVideoComp() { technique_ = "tech_image2d"; }

void GUIVideoComp::init() {
  GUIEffectComp::init();
  deactivate();
}

void GUIVideoComp::play() {
  if (!owner_) return;
  VideoPlayer& player = VideoPlayer::instance();
  Video* video = player.get(getOwnerName());
  if (!video) {
    // Without a file that plays there is nothing to show (the player said why): the
    // component stays as it was.
    return;
  }
  video_ = video;
  videoId_ = video->getId();
  removalsSeen_ = player.getRemovalCount();
  setQuad(technique_, video->getTexture(), D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 1.0f));
  // Played again after it ended or was stopped, it must be back in the list to be drawn.
  GuiManager::get().addActive(this);
  activate();
}

void GUIVideoComp::playVideo() { play(); }

bool GUIVideoComp::videoStillHeld() {
  const VideoPlayer& player = VideoPlayer::instance();
  // The player may have cleared or removed videos since the last look (scene
  // unload, the menu restarting a video); only then is the pointer checked.
  if (player.getRemovalCount() != removalsSeen_) {
    removalsSeen_ = player.getRemovalCount();
    if (!player.holds(video_, videoId_)) {
      video_ = nullptr;
      return false;
    }
  }
  return true;
}

void GUIVideoComp::update() {
  if (!video_) return;
  if (!videoStillHeld()) {
    GuiManager::get().removeActive(this);
    return;
  }
  if (video_->isDone()) {
    VideoPlayer::instance().removeVideo(video_);
    video_ = nullptr;
    GuiManager::get().removeActive(this);
    return;
  }
  setTexture(video_->getTexture());
}

void GUIVideoComp::stopVideo() {
  if (video_ && videoStillHeld()) VideoPlayer::instance().removeVideo(video_);
  video_ = nullptr;
  GuiManager::get().removeActive(this);
}
