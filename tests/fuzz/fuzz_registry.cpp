// The per-user registry file: every call reads it whole, and a change writes it
// back; what was written must read again.
#include <cstdlib>

#include "platform/com/Registry.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, before any registry call: NERITH_REGISTRY is pointed at a scratch file,
  // and the ".lock" path beside it is also registered so that a file of that name is removed when
  // the run ends.
  static const bool ready = [] {
    const std::string store = fuzz::scratchPath("_registry");
    fuzz::scratchPath("_registry.lock");
    setenv("NERITH_REGISTRY", store.c_str(), 1);
    return true;
  }();
  (void)ready;
  // Same suffix, folder and process id as the store, so this is the same path: the input bytes
  // become the registry file that the calls below read.
  const std::string& file = fuzz::asFile(data, size, "_registry");
  (void)file;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{5FA9A497-5E52-4793-956E-9303DA164C67}\\InProcServer32",
                    0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    BYTE buf[64];
    DWORD type = 0, bytes = sizeof buf;
    RegQueryValueExW(key, nullptr, nullptr, &type, buf, &bytes);
    // The first query overwrote bytes with a length, so it is reset to the buffer's size before
    // the second one.
    bytes = sizeof buf;
    RegQueryValueExW(key, u"ThreadingModel", nullptr, &type, buf, &bytes);
    RegCloseKey(key);
  }
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Fuzz", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    const char16_t value[] = u"x";
    RegSetValueExW(key, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
    // Reopening must succeed after the write; abort makes the fuzzer report an input whose written
    // store does not read back.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Fuzz", 0, 0, &key) != ERROR_SUCCESS) std::abort();
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Fuzz");
  }
  return 0;
}
