/*
 * Keeps a deque of text lines, newest first. init subscribes onEvent to "*" on the global
 * dispatcher, and onEvent adds one line per event; advance adds player and camera lines every two
 * seconds. drawAndExpire draws the list and drops the oldest line whenever the expiry timer passes
 * the threshold. pushLine resets that timer and sets the threshold to the drain time divided by
 * the line count, so each line of a longer list lives shorter.
 */
#include "game/core/EventMonitor.h"

#include <sstream>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"
#include "game/core/services/IDebugDraw.h"
#include "game/core/services/RenderCamera.h"

namespace {
constexpr float kSamplePeriod = 2.0f;
// Total time the list takes to drain: each line lives this long divided by the count.
constexpr float kDrainTime = 4.0f;
constexpr uint32_t kTextColour = 0xFF007DFF;
}  // namespace

EventMonitor::EventMonitor() = default;
EventMonitor::~EventMonitor() = default;

// The key matches the one init subscribed with, so only this monitor's listener is removed.
void EventMonitor::markForRemoval() { EventDispatcher::get().unsubscribe(EventNames::ALL, listenerKey(this)); }

void EventMonitor::init() {
  expiryTimer_ = 0.0f;
  capacity_ = 6;
  expiryThreshold_ = 1.0f;
  sampleTimer_ = 0.0f;
  // These start as real entries: the header is drawn and they drain like event lines.
  lines_.assign(static_cast<size_t>(capacity_), std::string());
  EventDispatcher::get().subscribe(EventNames::ALL, [this](Event& e) { onEvent(e); }, listenerKey(this));
}

void EventMonitor::update() { advance(GameTimer::get().delta); }

void EventMonitor::renderDebug() { drawAndExpire(GameTimer::get().delta); }

void EventMonitor::pushLine(const std::string& line) {
  lines_.push_front(line);
  expiryTimer_ = 0.0f;
  expiryThreshold_ = kDrainTime / static_cast<float>(lines_.size());
}

void EventMonitor::onEvent(Event& event) {
  // Cuts the oldest lines, from the back, before the new one goes to the front.
  if (lines_.size() > static_cast<size_t>(capacity_ - 1)) lines_.resize(static_cast<size_t>(capacity_));
  // Throws boost::bad_any_cast when "type" holds a non-string. Example: "impact" with type "heavy"
  // gives "impact: heavy".
  const std::string type = event.params.get("type", "");
  pushLine(type.empty() ? event.name : event.name + ": " + type);
}

void EventMonitor::advance(float delta) {
  sampleTimer_ += delta;
  if (sampleTimer_ < kSamplePeriod) return;
  // Reset to zero rather than reduced by the period, so time beyond 2 s in a long frame is lost.
  sampleTimer_ = 0.0f;
  // The game always has a player and a camera; a test level or a tool may
  // not, and a missing one only drops its line.
  if (const Entity* player = EntityManager::get().getEntityByTag("player")) {
    const TransformComp* t = player->getTransform();
    const Vector3& p = t->getPosition();
    const Vector3& f = t->getFront();
    std::ostringstream line;
    line << "-> p_pos: " << p.x << " " << p.y << " " << p.z << " -> p_fr: " << f.x << " " << f.y << " " << f.z;
    pushLine(line.str());
  }
  // Pushed after the player line, so the camera line ends on top.
  if (const CameraComp* camera = RenderCamera::current()) {
    const Vector3& f = camera->front;
    std::ostringstream line;
    line << " -> camera_fr: " << f.x << " " << f.y << " " << f.z;
    pushLine(line.str());
  }
}

void EventMonitor::drawAndExpire(float delta) {
  if (IDebugDraw* draw = IDebugDraw::current()) {
    if (!lines_.empty()) draw->drawDebugText(10.0f, 100.0f, kTextColour, "events:");
    float y = 115.0f;
    for (const std::string& line : lines_) {
      draw->drawDebugText(10.0f, y, kTextColour, line.c_str());
      y += 15.0f;
    }
  }
  expiryTimer_ += delta;
  // At most one line goes per call, however large the delta.
  if (expiryTimer_ > expiryThreshold_) {
    if (!lines_.empty()) lines_.pop_back();
    expiryTimer_ = 0.0f;
  }
}
