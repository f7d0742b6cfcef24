#pragma once
// A component that behaves as a machine of named states. Each state is a
// member function of the derived class; a change only records the next state,
// which first runs at the next runCurrentState (there are no enter or leave
// hooks). The derived class's update calls runCurrentState itself.
#include <map>
#include <string>

#include "game/core/Component.h"
#include "game/core/EventParams.h"

class aicontroller : public Component {
 public:
  /// A state: a member function without arguments (of a derived class, stored as ours).
  typedef void (aicontroller::*StateHandler)();

  aicontroller() = default;
  /// Leaves the AI manager's lists, so no pointer to a removed controller stays behind.
  ~aicontroller() override;

  /// Changes the state from outside (manager, scripts, other controllers); an unknown name is reported once and ignored.
  virtual void requestState(const std::string& name);
  /// A named message with its parameters; true when it was taken. The base takes nothing.
  virtual bool onMessage(const std::string& name, EventParams* params);
  /// The derived class adds its states here and enters the first one last. The base adds none.
  virtual void registerStates();

  /// Adds a state of a derived class under the name.
  template <class D>
  void addState(const std::string& name, void (D::*handler)()) {
    addStateHandler(name, static_cast<StateHandler>(handler));
  }
  /// Records the next state: 0, or -1 (reported once, state kept) when the name is not registered.
  int changeState(const std::string& name);
  /// Runs the current state's function; does nothing before a state has been entered.
  void runCurrentState();
  /// The current state's name (empty before the first change).
  std::string getState() const { return currentName_; }
  /// Whether a state of that name is registered.
  bool hasState(const std::string& name) const { return states_.count(name) != 0; }

 protected:
  /// Adds the handler under the name; a name registered twice is a programming error
  /// (assert in debug builds; in release it is reported and the first handler stays).
  void addStateHandler(const std::string& name, StateHandler handler);

 private:
  std::map<std::string, StateHandler> states_;
  std::string currentName_;
  // The handler of currentName_, cached so the frame does no string look-up.
  StateHandler current_ = nullptr;
};
