#pragma once
// The modelling tool's script values as an extension sees them: numbers, arrays,
// true and false and undefined, each tagged with its script class, plus the
// value stack that results are made on and the errors a value raises.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class CharStream;

/// A script class; a value's tag points at one, so a type test is a pointer compare.
class ValueMetaClass {
 public:
  explicit ValueMetaClass(const char* name) : name(name) {}
  ValueMetaClass(const ValueMetaClass&) = delete;
  ValueMetaClass& operator=(const ValueMetaClass&) = delete;
  /// The class's name in scripts ("Array", "Float" ...).
  const char* const name;
};

extern ValueMetaClass Array_class;
extern ValueMetaClass Integer_class;
extern ValueMetaClass Float_class;
extern ValueMetaClass Boolean_class;
extern ValueMetaClass Undefined_class;

/// Anything the script engine's memory manager looks after.
class Collectable {
 public:
  Collectable() = default;
  Collectable(const Collectable&) = delete;
  Collectable& operator=(const Collectable&) = delete;
  virtual ~Collectable();

  /// Makes a T on the calling thread's value stack; it lives until the innermost
  /// ValueStackFrame open when it was made closes (or the thread ends).
  template <class T, class... Args>
  static T* stack_alloc(Args&&... args) {
    auto value = std::make_unique<T>(std::forward<Args>(args)...);
    T* made = value.get();
    pushOnValueStack(std::move(value));
    return made;
  }

 private:
  friend class ValueStackFrame;
  static void pushOnValueStack(std::unique_ptr<Collectable> value);
};

/// Frees, when it closes, every value made with stack_alloc on this thread while it
/// was open. The script engine opens one around each script it runs; a host that
/// calls functions itself opens one and reads the results before it closes.
class ValueStackFrame {
 public:
  ValueStackFrame();
  ~ValueStackFrame();
  ValueStackFrame(const ValueStackFrame&) = delete;
  ValueStackFrame& operator=(const ValueStackFrame&) = delete;

 private:
  std::size_t mark_;
};

/// A script value.
class Value : public Collectable {
 public:
  explicit Value(const ValueMetaClass* tag) : tag(tag) {}
  /// The value's script class.
  const ValueMetaClass* const tag;

  /// The value as a float; a value that is not a number raises ConversionError.
  virtual float to_float();
  /// Writes the value as the listener shows it ("3", "2.5", "#(1, 2)", "undefined").
  virtual void sprin1(CharStream* stream) = 0;
};

/// A script integer.
class Integer : public Value {
 public:
  explicit Integer(int value) : Value(&Integer_class), value(value) {}
  float to_float() override { return static_cast<float>(value); }
  void sprin1(CharStream* stream) override;
  const int value;
};

/// A script float.
class Float : public Value {
 public:
  explicit Float(float value) : Value(&Float_class), value(value) {}
  float to_float() override { return value; }
  void sprin1(CharStream* stream) override;
  const float value;
};

/// true or false; the engine's two instances are true_value and false_value.
class Boolean : public Value {
 public:
  explicit Boolean(bool value) : Value(&Boolean_class), value(value) {}
  void sprin1(CharStream* stream) override;
  const bool value;
};

/// The value of anything not set; the engine's one instance is `undefined`.
class Undefined : public Value {
 public:
  Undefined() : Value(&Undefined_class) {}
  void sprin1(CharStream* stream) override;
};

extern Boolean true_value;
extern Boolean false_value;
extern Undefined undefined;

/// A script array of values it does not own, indexed from 1 as scripts do.
class Array : public Value {
 public:
  Array() : Value(&Array_class) {}
  /// Number of elements.
  int size() const { return static_cast<int>(items_.size()); }
  /// Element i, 1 to size(); undefined outside that range, as a script reading past the end gets.
  Value* get(int i) const;
  /// Adds an element at the end.
  void append(Value* value) { items_.push_back(value); }
  void sprin1(CharStream* stream) override;

 private:
  std::vector<Value*> items_;
};

/// An error raised inside a script call; the script engine catches it, shows its
/// text on the listener and ends the script.
class MAXScriptException {
 public:
  virtual ~MAXScriptException();
  /// Writes the error's text, without the listener's "-- " prefix or a newline.
  virtual void sprin1(CharStream* stream) const = 0;
};

/// A value asked for as a type it cannot become (undefined as a Float ...).
class ConversionError : public MAXScriptException {
 public:
  ConversionError(Value* value, const ValueMetaClass* wanted) : value_(value), wanted_(wanted) {}
  void sprin1(CharStream* stream) const override;

 private:
  Value* value_;
  const ValueMetaClass* wanted_;
};
