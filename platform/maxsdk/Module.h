#pragma once
// The Windows module calls a plug-in makes, and the loader's call of its entry:
// a module is known by its string resources, compiled into it as a table.
#include <cstddef>
#include <cstdint>

using BOOL = int;
using DWORD = std::uint32_t;
using UINT = unsigned int;

constexpr BOOL kTrue = 1;
constexpr BOOL kFalse = 0;

/// Reasons the loader calls a module's entry with.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

/// One string resource: its number and its text.
struct StringResource {
  UINT id;
  const char* text;
};

/// A loaded module: the resources compiled into it.
struct ModuleInstance {
  const StringResource* strings;
  std::size_t stringCount;
};

/// A module handle; null is "no module".
using HINSTANCE = const ModuleInstance*;

/// Copies string resource id of module into buffer (at most bufferMax - 1
/// characters, then a terminating zero); returns the characters copied, 0 when the
/// module or the string does not exist or the buffer has no room.
int LoadStringA(HINSTANCE module, UINT id, char* buffer, int bufferMax);

/// Asks the loader not to call the module's entry for threads starting and ending;
/// this loader never does, so it only answers kTrue.
BOOL DisableThreadLibraryCalls(HINSTANCE module);

/// A module's entry: the loader calls it with DLL_PROCESS_ATTACH after mapping the
/// module and with DLL_PROCESS_DETACH before unmapping it.
using DllEntry = BOOL (*)(HINSTANCE module, DWORD reason, void* reserved);

/// Plays the loader's part for a shared object: calls entry with attach when it is
/// constructed and with detach when it is destroyed. A module defines one at
/// namespace scope, before the statics that rely on the entry having run.
class ModuleEntryCaller {
 public:
  ModuleEntryCaller(HINSTANCE module, DllEntry entry);
  ~ModuleEntryCaller();
  ModuleEntryCaller(const ModuleEntryCaller&) = delete;
  ModuleEntryCaller& operator=(const ModuleEntryCaller&) = delete;

 private:
  HINSTANCE module_;
  DllEntry entry_;
};
