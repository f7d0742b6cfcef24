/*
 * Finds a module's string resources by linear search, taking the first entry with the id, and
 * plays the loader by calling a module's entry with attach and detach.
 */
#include "platform/maxsdk/Module.h"

#include <cstring>

int LoadStringA(HINSTANCE module, UINT id, char* buffer, int bufferMax) {
  if (!module || !buffer || bufferMax <= 0) return 0;
  for (std::size_t i = 0; i < module->stringCount; ++i) {
    const StringResource& s = module->strings[i];
    if (s.id != id) continue;
    std::size_t length = std::strlen(s.text);
    // With bufferMax 4 and a 10-character text, 3 characters are copied and 3 returned.
    if (length > static_cast<std::size_t>(bufferMax - 1)) length = static_cast<std::size_t>(bufferMax - 1);
    std::memcpy(buffer, s.text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  buffer[0] = '\0';
  return 0;
}

BOOL DisableThreadLibraryCalls(HINSTANCE module) { return module ? kTrue : kFalse; }

ModuleEntryCaller::ModuleEntryCaller(HINSTANCE module, DllEntry entry) : module_(module), entry_(entry) {
  entry_(module_, DLL_PROCESS_ATTACH, nullptr);
}

ModuleEntryCaller::~ModuleEntryCaller() { entry_(module_, DLL_PROCESS_DETACH, nullptr); }
