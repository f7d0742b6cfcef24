#include "game/core/LogicParams.h"

namespace {

// A live registration holds its name; a name that was only looked up (null) does not,
// so a script that reads a switch early does not lock out its owner.
template <class T>
void fill(std::map<std::string, T*>& params, const std::string& name, T* value) {
  auto it = params.find(name);
  if (it == params.end()) {
    params.emplace(name, value);
  } else if (!it->second) {
    it->second = value;
  }
}

template <class T>
void drop(std::map<std::string, T*>& params, const std::string& name, const T* value) {
  auto it = params.find(name);
  if (it != params.end() && it->second == value) it->second = nullptr;
}

// The target of name, recording the name (with no target) when it is unknown.
template <class T>
T* target(std::map<std::string, T*>& params, const std::string& name) {
  auto it = params.find(name);
  if (it == params.end()) it = params.emplace(name, nullptr).first;
  return it->second;
}

}  // namespace

void LogicParams::registerParam(const std::string& name, bool* value) { fill(boolParams, name, value); }

void LogicParams::registerFloatParam(const std::string& name, float* value) { fill(floatParams, name, value); }

void LogicParams::registerPersistentParam(const std::string& name, bool* value) {
  persistentBoolParams[name] = value;
  boolParams[name] = value;
}

void LogicParams::registerPersistentFloatParam(const std::string& name, float* value) {
  persistentFloatParams[name] = value;
  floatParams[name] = value;
}

void LogicParams::unregisterParam(const std::string& name, const bool* value) {
  drop(boolParams, name, value);
  auto it = persistentBoolParams.find(name);
  if (it != persistentBoolParams.end() && it->second == value) persistentBoolParams.erase(it);
}

void LogicParams::unregisterFloatParam(const std::string& name, const float* value) {
  drop(floatParams, name, value);
  auto it = persistentFloatParams.find(name);
  if (it != persistentFloatParams.end() && it->second == value) persistentFloatParams.erase(it);
}

bool LogicParams::getValue(const std::string& name) {
  const bool* value = target(boolParams, name);
  return value ? *value : false;
}

float LogicParams::getFloatValue(const std::string& name) {
  const float* value = target(floatParams, name);
  return value ? *value : 0.0f;
}

bool* LogicParams::boolTarget(const std::string& name) { return target(boolParams, name); }

float* LogicParams::floatTarget(const std::string& name) { return target(floatParams, name); }

void LogicParams::setFactory(const std::string& type, EntityFactory factory) {
  entityFactories[type] = std::move(factory);
}

const LogicParams::EntityFactory* LogicParams::findFactory(const std::string& type) const {
  auto it = entityFactories.find(type);
  return it == entityFactories.end() || !it->second ? nullptr : &it->second;
}

void LogicParams::clear() {
  boolParams.clear();
  floatParams.clear();
  entityFactories.clear();
  // Whole-run objects register once; their switches stay reachable from level to level.
  for (const auto& p : persistentBoolParams) boolParams.emplace(p.first, p.second);
  for (const auto& p : persistentFloatParams) floatParams.emplace(p.first, p.second);
}
