#pragma once
// Reference counting in the Direct3D manner: objects start with one reference,
// Release returns the count left and deletes the object at zero.
#include <atomic>
#include <cstdint>

class Unknown {
 public:
  /// Adds a reference; returns the new count.
  virtual uint32_t AddRef();
  /// Drops a reference, deleting the object at zero; returns the count left.
  virtual uint32_t Release();

 protected:
  Unknown() = default;
  virtual ~Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

 private:
  std::atomic<uint32_t> refs_{1};
};
