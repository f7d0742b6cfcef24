/*
 * Routes events to listener lists held in deques. subscribe appends to a list, and sendEvent walks
 * the "*" list first and then the list for the event's name. While any sendEvent is running
 * (dispatchDepth_ above 0), unsubscribe and clear only set removed flags and pending flags.
 * endDispatch erases the marked listeners once the outermost send returns, even when a listener
 * throws. On a dispatcher whose scriptHook_ is set, each sent event first goes to the level-script
 * function named after it.
 */
#include "game/core/EventDispatcher.h"

#include <cstring>

#include "game/core/EntityManager.h"
#include "game/core/EventMonitor.h"
#include "game/core/EventNames.h"
#include "game/core/services/ScriptHooks.h"

namespace {

void callAll(ListenerList& list, Event& event) {
  // By position, with the size read afresh: a listener appended during the
  // dispatch is called in it too; deque elements never move on append.
  for (size_t i = 0; i < list.size(); ++i) {
    EventListener& listener = list[i];
    // Skipping marked listeners makes an unsubscribe done earlier in the same dispatch take effect
    // at once.
    if (!listener.removed) listener.callback(event);
  }
}

}  // namespace

EventDispatcher& EventDispatcher::get() {
  static EventDispatcher* const instance = new EventDispatcher;  // never destroyed: see Singleton.h
  // Set on every call, so the dispatcher returned here always has the script hook; a
  // default-constructed one never gets it, and a copy inherits the flag.
  instance->scriptHook_ = true;
  return *instance;
}

EventDispatcher::EventDispatcher() = default;

// Marked listeners are left out and the copies start unmarked; depth and pending flags keep their
// defaults, so the copy is never mid-dispatch even if the source is. The monitor pointer is
// shared, not duplicated.
EventDispatcher::EventDispatcher(const EventDispatcher& other)
    : monitor_(other.monitor_),
      enabled_(other.enabled_),
      monitorEnabled_(other.monitorEnabled_),
      scriptHook_(other.scriptHook_) {
  for (const EventListener& l : other.allListeners_)
    if (!l.removed) allListeners_.push_back({l.callback, l.key, false});
  for (const auto& entry : other.listenersByName_) {
    ListenerList& list = listenersByName_[entry.first];
    for (const EventListener& l : entry.second)
      if (!l.removed) list.push_back({l.callback, l.key, false});
  }
}

EventDispatcher::~EventDispatcher() { clear(); }

// Marked listeners do not count, so a key unsubscribed during a dispatch can subscribe again at
// once; the new entry is appended while the marked one waits for compaction.
bool EventDispatcher::hasListenerKey(const ListenerList& list, ListenerKey key) {
  for (const EventListener& l : list)
    if (!l.removed && l.key == key) return true;
  return false;
}

void EventDispatcher::subscribe(const std::string& name, const EventCallback& callback, ListenerKey key) {
  ListenerList& list = (name == EventNames::ALL) ? allListeners_ : listenersByName_[name];
  // The same key on the same name is ignored even with a different callback; one key may still sit
  // on several names.
  if (hasListenerKey(list, key)) return;
  list.push_back({callback, key, false});
}

void EventDispatcher::unsubscribe(const std::string& name, ListenerKey key) {
  ListenerList* list = &allListeners_;
  if (name != EventNames::ALL) {
    const auto it = listenersByName_.find(name);
    if (it == listenersByName_.end()) return;
    list = &it->second;
  }
  // Only the first live match goes; subscribe refuses duplicates, so there is at most one.
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->removed || it->key != key) continue;
    if (dispatchDepth_ > 0) {
      // Erasing now would shift the list under the running walk (skipping the
      // next listener) or destroy the callback that is executing.
      it->removed = true;
      compactPending_ = true;
    } else {
      list->erase(it);
    }
    return;
  }
}

void EventDispatcher::sendEvent(Event& event) {
  if (!enabled_) return;
  if (scriptHook_) callScriptFunction(event);
  ++dispatchDepth_;
  // The catch runs endDispatch before rethrowing, so the depth drops back and marked listeners are
  // still erased when a listener throws.
  try {
    callAll(allListeners_, event);
    const auto it = listenersByName_.find(event.name);
    if (it != listenersByName_.end()) callAll(it->second, event);
  } catch (...) {
    endDispatch();
    throw;
  }
  endDispatch();
}

void EventDispatcher::callScriptFunction(Event& event) {
  // findString throws boost::bad_any_cast when "targetTag" or "type" holds a non-string; an event
  // aimed at "enemy" skips the script call.
  const std::string* targetTag = event.params.findString("targetTag");
  if (targetTag != nullptr && *targetTag == "enemy") return;
  const std::string* type = event.params.findString("type");
  const bool hasType = type != nullptr && !type->empty();
  const size_t length = event.name.size() + (hasType ? 1 + type->size() : 0);
  // Composed on the stack: this runs for every event on the level's bus.
  char buffer[128];
  // Strictly less leaves room for the terminating zero: a 127-character name fits, 128 takes the
  // std::string path. Example: "impact" with type "heavy" becomes "impact_heavy"; an empty type
  // gives just "impact".
  if (length < sizeof(buffer)) {
    std::memcpy(buffer, event.name.data(), event.name.size());
    size_t at = event.name.size();
    if (hasType) {
      buffer[at++] = '_';
      std::memcpy(buffer + at, type->data(), type->size());
      at += type->size();
    }
    buffer[at] = '\0';
    ScriptHooks::callEventFunction(buffer, event);
  } else {
    const std::string name = hasType ? event.name + "_" + *type : event.name;
    ScriptHooks::callEventFunction(name.c_str(), event);
  }
}

void EventDispatcher::compact(ListenerList& list) {
  for (auto it = list.begin(); it != list.end();) {
    if (it->removed)
      it = list.erase(it);
    else
      ++it;
  }
}

void EventDispatcher::endDispatch() {
  // Nested sends return here; only the outermost one tidies the lists.
  if (--dispatchDepth_ > 0) return;
  if (clearPending_) {
    clearPending_ = false;
    // The clear pass compacts every list anyway, so a pending plain compaction is dropped with it.
    compactPending_ = false;
    compact(allListeners_);
    for (auto it = listenersByName_.begin(); it != listenersByName_.end();) {
      compact(it->second);
      // Lists created by a clear-then-subscribe inside the dispatch survive.
      if (it->second.empty())
        it = listenersByName_.erase(it);
      else
        ++it;
    }
    return;
  }
  // Unlike the clear pass, a plain compaction leaves emptied name lists in the map.
  if (!compactPending_) return;
  compactPending_ = false;
  compact(allListeners_);
  for (auto& entry : listenersByName_) compact(entry.second);
}

void EventDispatcher::clear() {
  // Forgotten at once, even mid-dispatch; the monitor object is not deleted here.
  monitor_ = nullptr;
  if (dispatchDepth_ > 0) {
    // Cleared from inside a listener (a level unload started by an event):
    // the walk in progress must keep valid lists, so only mark them.
    for (EventListener& l : allListeners_) l.removed = true;
    for (auto& entry : listenersByName_)
      for (EventListener& l : entry.second) l.removed = true;
    clearPending_ = true;
    return;
  }
  listenersByName_.clear();
  allListeners_.clear();
}

void EventDispatcher::init() {
  // The monitor from the entity manager is kept for getMonitor.
  monitor_ = EntityManager::get().createEventMonitor(true);
  // The address of monitorEnabled_ is passed, so the registered name refers to this dispatcher's
  // own flag.
  if (scriptHook_) ScriptHooks::registerParam("eventMonitorEnabled", &monitorEnabled_);
}

size_t EventDispatcher::listenerCount(const std::string& name) const {
  const ListenerList* list = &allListeners_;
  if (name != EventNames::ALL) {
    // find rather than operator[], so asking about an unknown name creates no list and gives 0.
    const auto it = listenersByName_.find(name);
    if (it == listenersByName_.end()) return 0;
    list = &it->second;
  }
  size_t count = 0;
  for (const EventListener& l : *list)
    if (!l.removed) ++count;
  return count;
}
