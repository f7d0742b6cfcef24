#pragma once
// Gives every distinct material name a small dense id so render items sort by
// material cheaply. Ids start at 0 and are never reused.
#include <map>
#include <string>

class MaterialIdRegistry {
 public:
  /// The single instance.
  static MaterialIdRegistry& get();
  /// The id of the name, assigning the next one on first sight.
  int getId(const std::string& name);
  /// Number of names seen.
  int size() const { return nextId_; }

 private:
  std::map<std::string, int> ids_;
  int nextId_ = 0;
};
