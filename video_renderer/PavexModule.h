#pragma once
// The module's object count: live filters, live class factories and
// outstanding server locks. The library may be unloaded only at zero. Atomic:
// the class is registered for any threading model, so filters and factories
// come and go on several threads at once.
#include <atomic>

extern std::atomic<long> ModuleObjectCount;
