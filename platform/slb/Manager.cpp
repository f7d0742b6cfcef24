/*
 * Keeps the registry's classes in one owned vector: registering first drops every earlier class
 * sharing the name or the type key, then appends, so a name or key matches at most one class.
 */
#include "platform/slb/Manager.h"

#include <algorithm>

namespace SLB {

ClassInfo& Manager::registerClass(const std::string& name, const void* type) {
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const std::unique_ptr<ClassInfo>& c) {
                                 return c->getName() == name || c->getType() == type;
                               }),
                classes.end());
  classes.push_back(std::make_unique<ClassInfo>(name, type));
  // The reference lasts until that class is replaced or the registry is cleared; vector growth
  // moves only the pointers.
  return *classes.back();
}

const ClassInfo* Manager::findClass(const std::string& name) const {
  for (const auto& c : classes) {
    if (c->getName() == name) return c.get();
  }
  return nullptr;
}

}  // namespace SLB
