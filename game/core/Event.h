#pragma once
// A named message with its parameters, sent through an EventDispatcher.
#include <string>

#include "game/core/EventParams.h"

class Event {
 public:
  /// An event with an empty name and no parameters.
  Event() = default;
  /// An event with the given name and no parameters.
  explicit Event(const std::string& name_) : name(name_) {}

  std::string name;    ///< The event's name, one of EventNames as a rule.
  EventParams params;  ///< Named values; filled directly by the sender.
};
