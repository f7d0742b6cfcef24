#pragma once
// The two things the core asks of the scripting subsystem: call a level-script
// function by name when an event is sent on the global dispatcher, and expose
// a named bool switch to scripts. The scripting subsystem installs both at
// start-up (its logic manager and logic controller); until then, and in tests
// that install nothing, the calls do nothing.
//
// The caller receives a function name, never source text: it must look the
// function up by name and call it, and treat a missing function or a failing
// call as something to report, never as a reason to end the process.
#include <functional>

class Event;

class ScriptHooks {
 public:
  /// Calls the level-script function of an event: functionName is "<event>" or "<event>_<type>".
  typedef std::function<void(const char* functionName, Event& event)> EventFunctionCaller;
  /// Registers a named bool switch that scripts read and write through the pointer.
  typedef std::function<void(const char* name, bool* value)> ParamRegistrar;

  /// Installs (or, with an empty function, removes) the event-function caller.
  static void setEventFunctionCaller(EventFunctionCaller caller) { eventCaller() = std::move(caller); }
  /// Installs (or, with an empty function, removes) the switch registrar.
  static void setParamRegistrar(ParamRegistrar registrar) { paramRegistrar() = std::move(registrar); }

  /// Calls the installed event-function caller, if any.
  static void callEventFunction(const char* functionName, Event& event) {
    EventFunctionCaller& caller = eventCaller();
    if (caller) caller(functionName, event);
  }
  /// Registers a switch through the installed registrar, if any.
  static void registerParam(const char* name, bool* value) {
    ParamRegistrar& registrar = paramRegistrar();
    if (registrar) registrar(name, value);
  }

 private:
  // Function-local statics: usable from any static initialiser.
  static EventFunctionCaller& eventCaller() {
    static EventFunctionCaller caller;
    return caller;
  }
  static ParamRegistrar& paramRegistrar() {
    static ParamRegistrar registrar;
    return registrar;
  }
};
