#pragma once
// Listeners per event name plus listeners of every event ("*"). There is one
// global dispatcher (the level's bus) and one inside every Component. On the
// global one every event first calls the level-script function named after it.
#include <deque>
#include <string>
#include <unordered_map>

#include "game/core/Event.h"
#include "game/core/EventListener.h"

class EventMonitor;

// A deque keeps every listener at its address while the list grows, so a
// callback that subscribes someone else during its own call is not moved away
// from under itself.
typedef std::deque<EventListener> ListenerList;

class EventDispatcher {
 public:
  /// The global dispatcher; marks it as the one that calls level scripts.
  static EventDispatcher& get();

  /// An enabled dispatcher without listeners and without the script call.
  EventDispatcher();
  /// Copies the flags and, as independent lists, every listener.
  EventDispatcher(const EventDispatcher& other);
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  /// Drops every listener.
  ~EventDispatcher();

  /// Adds a listener to the name ("*" = every event) unless the key is already subscribed to it.
  void subscribe(const std::string& name, const EventCallback& callback, ListenerKey key);
  /// Removes the first listener with the key from the name's list; it is not called again, even in the running dispatch.
  void unsubscribe(const std::string& name, ListenerKey key);
  /// Runs the script call (global dispatcher), then the "*" listeners, then the name's listeners, in order.
  void sendEvent(Event& event);
  /// Sends a temporary event.
  void sendEvent(Event&& event) { sendEvent(event); }
  /// Forgets every listener and the monitor.
  void clear();
  /// Level boot: creates the event monitor and, on the global dispatcher, registers "eventMonitorEnabled".
  void init();
  /// Whether a live listener in the list has the key.
  static bool hasListenerKey(const ListenerList& list, ListenerKey key);

  /// Turns sending on.
  void enable() { enabled_ = true; }
  /// Turns sending off: sendEvent then does nothing at all.
  void disable() { enabled_ = false; }
  /// Whether sending is on.
  bool isEnabled() const { return enabled_; }
  /// Whether this dispatcher calls the level-script function before its listeners.
  bool hasScriptHook() const { return scriptHook_; }
  /// The monitor created by the last init, or null.
  EventMonitor* getMonitor() const { return monitor_; }
  /// The "eventMonitorEnabled" switch.
  bool isMonitorEnabled() const { return monitorEnabled_; }
  /// Number of live listeners of a name ("*" = the every-event list).
  size_t listenerCount(const std::string& name) const;

 private:
  void callScriptFunction(Event& event);
  void endDispatch();
  static void compact(ListenerList& list);

  EventMonitor* monitor_ = nullptr;
  bool enabled_ = true;
  bool monitorEnabled_ = false;
  std::unordered_map<std::string, ListenerList> listenersByName_;
  ListenerList allListeners_;
  bool scriptHook_ = false;
  // Nesting depth of sendEvent; removals wait for it to reach 0.
  int dispatchDepth_ = 0;
  bool compactPending_ = false;
  bool clearPending_ = false;
};
