#pragma once
#include <map>
#include <string>

#include "game/core/Singleton.h"

class SerializerWrapper;

/// Objects whose tuning values live in XML files, by name.
class PropertiesRegistry : public Singleton<PropertiesRegistry> {
 public:
  /// Stores the object under name, replacing an earlier one of that name.
  void add(const std::string& name, SerializerWrapper* object);
  /// The object stored under name, or nullptr.
  SerializerWrapper* get(const std::string& name) const;
  /// Forgets every name that points at object (call before the object is destroyed).
  void remove(const SerializerWrapper* object);

  using Singleton<PropertiesRegistry>::get;

 private:
  std::map<std::string, SerializerWrapper*> objects_;
};
