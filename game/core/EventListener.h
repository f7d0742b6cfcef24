#pragma once
// One subscription: a callback and the key its subscriber chose.
#include <cstdint>
#include <functional>

class Event;

/// Callback of a listener; receives the event by reference.
typedef std::function<void(Event&)> EventCallback;

/// Key that identifies a subscriber: as a rule its own address, hence pointer-sized.
typedef std::intptr_t ListenerKey;

/// The key for a subscriber object (its address).
inline ListenerKey listenerKey(const void* subscriber) { return reinterpret_cast<ListenerKey>(subscriber); }

struct EventListener {
  EventCallback callback;  ///< Called with each event.
  ListenerKey key = 0;     ///< The subscriber's key.
  bool removed = false;    ///< Unsubscribed during a dispatch; erased when the dispatch ends.
};
