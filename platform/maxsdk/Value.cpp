/*
 * Defines the script class tags, the shared true, false and undefined instances, and how each
 * value prints itself. A ValueStackFrame records the value stack's size when opened and destroys
 * everything pushed after it when closed.
 */
#include "platform/maxsdk/Value.h"

#include "platform/maxsdk/CharStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ValueMetaClass Array_class("Array");
ValueMetaClass Integer_class("Integer");
ValueMetaClass Float_class("Float");
ValueMetaClass Boolean_class("BooleanClass");
ValueMetaClass Undefined_class("UndefinedClass");

Boolean true_value(true);
Boolean false_value(false);
Undefined undefined;

namespace {
thread_local std::vector<std::unique_ptr<Collectable>> valueStack;
}

Collectable::~Collectable() = default;

void Collectable::pushOnValueStack(std::unique_ptr<Collectable> value) { valueStack.push_back(std::move(value)); }

ValueStackFrame::ValueStackFrame() : mark_(valueStack.size()) {}

ValueStackFrame::~ValueStackFrame() {
  // Newest first, as a stack unwinds.
  while (valueStack.size() > mark_) valueStack.pop_back();
}

// Any class that does not override this, such as Boolean, Undefined or Array, raises
// ConversionError.
float Value::to_float() { throw ConversionError(this, &Float_class); }

void Integer::sprin1(CharStream* stream) { stream->printf("%d", value); }

void Float::sprin1(CharStream* stream) {
  // Shortest form that reads back to the same float, with a point so it reads as a Float.
  char text[32];
  // For 0.1f, one digit gives "0.1", which reads back as exactly 0.1f, so the loop stops at once.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  stream->puts(text);
  // A whole float like 3 prints "3"; with no point, exponent or letter of inf or nan, ".0" makes
  // it "3.0".
  if (!std::strpbrk(text, ".eEin")) stream->puts(".0");
}

void Boolean::sprin1(CharStream* stream) { stream->puts(value ? "true" : "false"); }

void Undefined::sprin1(CharStream* stream) { stream->puts("undefined"); }

Value* Array::get(int i) const {
  // Index 1 reads items_[0]; 0 or size() + 1 gives undefined.
  if (i < 1 || i > size()) return &undefined;
  return items_[static_cast<std::size_t>(i - 1)];
}

void Array::sprin1(CharStream* stream) {
  stream->puts("#(");
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i) stream->puts(", ");
    items_[i]->sprin1(stream);
  }
  stream->puts(")");
}

MAXScriptException::~MAXScriptException() = default;

void ConversionError::sprin1(CharStream* stream) const {
  stream->puts("Unable to convert: ");
  value_->sprin1(stream);
  stream->printf(" to type: %s", wanted_->name);
}
