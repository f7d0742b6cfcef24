#pragma once
// Functions that scripts call by name: the script engine's global function
// table, and the C++ functions an extension publishes in it.
#include "platform/maxsdk/Value.h"

/// A function scripts can call; the arguments arrive as an array of count values.
class Function {
 public:
  explicit Function(const char* name) : name(name) {}
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  virtual ~Function();
  /// Calls the function; it may raise a MAXScriptException.
  virtual Value* apply(Value** arg_list, int count) = 0;
  /// The name scripts call it by.
  const char* const name;
};

/// The C++ body of a published function.
using PrimitiveBody = Value* (*)(Value** arg_list, int count);

/// A C++ function published under its name in the global function table for as
/// long as the object exists: an extension defines them as statics, so they appear
/// when its library loads and are withdrawn when it unloads.
class Primitive : public Function {
 public:
  /// flags: 0 for an ordinary function (the only kind this engine knows).
  Primitive(const char* name, PrimitiveBody body, short flags = 0);
  ~Primitive() override;
  Value* apply(Value** arg_list, int count) override { return body_(arg_list, count); }

 private:
  PrimitiveBody body_;
};

/// The function published under name, or null. Scripts run on one thread; so do these.
Function* findGlobalFunction(const char* name);

/// Calls a global function as the script engine does for a call in a script: an
/// error the call raises (an unknown name, a value that does not convert) stops it
/// and its text goes to the current output stream as "-- <text>\n", and the result
/// is then null. Results made on the value stack live until the caller's frame closes.
Value* callGlobalFunction(const char* name, Value** arg_list, int count);
