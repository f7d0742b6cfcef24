#pragma once
// The registry of bound classes that scripts install into their Lua states.
// Registering a name again replaces that class, so a registry can be filled
// again at every level boot; states opened earlier keep what they installed.
#include <memory>
#include <string>
#include <vector>

#include "platform/slb/ClassInfo.h"

namespace SLB {

class Manager {
 public:
  /// Starts the class `name` for the type key, replacing any class of that name or type.
  ClassInfo& registerClass(const std::string& name, const void* type);
  /// The class registered under name, or null.
  const ClassInfo* findClass(const std::string& name) const;
  /// Every registered class in registration order.
  const std::vector<std::unique_ptr<ClassInfo>>& getClasses() const { return classes; }
  /// Forgets every class.
  void clear() { classes.clear(); }

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes;
};

}  // namespace SLB
