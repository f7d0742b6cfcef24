#pragma once
// The key under which a component class is attached: the bare class name as
// declared ("CameraComp"), without namespace or decoration. Computed once per
// class from the run-time type name and cached, so typed look-ups cost one
// hashed map probe and no allocation.
#include <string>
#include <typeinfo>

class ComponentTypeName {
 public:
  /// The bare class name of T, the same string object at every call.
  template <class T>
  static const std::string& of() {
    static const std::string name = fromMangled(typeid(T).name());
    return name;
  }
  /// The bare class name from a platform type name (demangled, outer namespaces and classes removed).
  static std::string fromMangled(const char* mangled);
};
