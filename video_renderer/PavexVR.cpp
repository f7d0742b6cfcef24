// The library's entry points: the loader's attach call, the class object, the
// unload question and the per-user registration.
#include <new>
#include <string>

#include "platform/com/Module.h"
#include "platform/com/Registry.h"
#include "video_renderer/PavexModule.h"
#include "video_renderer/PavexVR.h"
#include "video_renderer/PavexVideoRendererFactory.h"

// extern "C" keeps the exported names unmangled, so a host looking them up by the names in
// PavexVR.h finds them, and default visibility exports them from the library.
#define PAVEX_EXPORT extern "C" __attribute__((visibility("default")))

std::atomic<long> ModuleObjectCount{0};

namespace {

// Set by the attach call; DllRegisterServer passes it to GetModuleFileNameW to learn this
// library's path.
HINSTANCE g_module = nullptr;
// Any address inside this library names it to the loader.
const char g_moduleAnchor = 0;

// Both keys live under the current user's classes, so registering needs no machine-wide rights;
// the server key is the class key plus InProcServer32.
const char16_t kClassKey[] = u"Software\\Classes\\CLSID\\{5FA9A497-5E52-4793-956E-9303DA164C67}";
const char16_t kServerKey[] = u"Software\\Classes\\CLSID\\{5FA9A497-5E52-4793-956E-9303DA164C67}\\InProcServer32";
const char16_t kFilterName[] = u"PavexVideoRenderer";
const char16_t kThreadingModel[] = u"Both";
constexpr DWORD kMaxPath = 260;

// Bytes of a UTF-16 string value with its terminating zero.
DWORD valueBytes(const char16_t* s) { return DWORD((std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t)); }

// The shared exit for DllRegisterServer: it warns the user, closes whichever keys were opened
// (null ones are skipped) and turns the registry error into an HRESULT.
HRESULT registrationFailed(const char16_t* message, LONG error, HKEY classKey, HKEY serverKey) {
  MessageBoxW(nullptr, message, u"Error", MB_ICONWARNING);
  if (serverKey) RegCloseKey(serverKey);
  if (classKey) RegCloseKey(classKey);
  return HRESULT_FROM_WIN32(error);
}

}  // namespace

// Only the attach notification does any work; once thread notifications are turned off, no call
// arrives here for each thread.
BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// The loader's attach and detach notifications.
__attribute__((constructor)) static void pavexAttach() {
  // Passes the anchor's address as the instance, so g_module names this library when registration
  // asks for its path.
  DllMain(const_cast<char*>(&g_moduleAnchor), DLL_PROCESS_ATTACH, nullptr);
}
__attribute__((destructor)) static void pavexDetach() {
  DllMain(const_cast<char*>(&g_moduleAnchor), DLL_PROCESS_DETACH, nullptr);
}

// Each call makes a fresh factory. AddRef, QueryInterface and Release leave it with exactly the
// reference the caller received, or destroy it when riid is refused.
PAVEX_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (rclsid != CLSID_PavexVideoRenderer) return CLASS_E_CLASSNOTAVAILABLE;
  if (IsBadWritePtr(ppv, sizeof(void*))) return E_POINTER;
  *ppv = nullptr;
  auto* factory = new (std::nothrow) CPavexVideoRendererFactory();
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();  // a factory that no one took goes here
  return hr;
}

// S_FALSE while any filter, factory or server lock is counted; S_OK only at zero.
PAVEX_EXPORT HRESULT DllCanUnloadNow() { return ModuleObjectCount.load() != 0 ? S_FALSE : S_OK; }

// Writes three values in order: the filter name as the class key's default, this library's path as
// the server key's default, and the threading model. The first failure stops it with a warning and
// that step's error.
PAVEX_EXPORT HRESULT DllRegisterServer() {
  HKEY classKey = nullptr, serverKey = nullptr;
  LONG err = RegCreateKeyExW(HKEY_CURRENT_USER, kClassKey, 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                             &classKey, nullptr);
  if (err != ERROR_SUCCESS) return registrationFailed(u"CLSID key creation failed!", err, nullptr, nullptr);
  err = RegSetValueExW(classKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFilterName),
                       valueBytes(kFilterName));
  if (err != ERROR_SUCCESS) return registrationFailed(u"CLSID key setting failed!", err, classKey, nullptr);
  err = RegCreateKeyExW(classKey, u"InProcServer32", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &serverKey, nullptr);
  if (err != ERROR_SUCCESS) return registrationFailed(u"InProcServer32 key creation failed!", err, classKey, nullptr);
  char16_t path[kMaxPath] = {};
  const DWORD length = GetModuleFileNameW(g_module, path, kMaxPath);
  // A path cut to the buffer would name a file that is not this library.
  err = length == 0 ? ERROR_FILE_NOT_FOUND
        : length >= kMaxPath
            ? ERROR_INSUFFICIENT_BUFFER
            : RegSetValueExW(serverKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), (length + 1) * 2);
  if (err != ERROR_SUCCESS)
    return registrationFailed(u"InProcServer32 key setting default failed!", err, classKey, serverKey);
  err = RegSetValueExW(serverKey, u"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(kThreadingModel),
                       valueBytes(kThreadingModel));
  if (err != ERROR_SUCCESS)
    return registrationFailed(u"InProcServer32 key setting ThreadingModel failed!", err, classKey, serverKey);
  RegCloseKey(serverKey);
  RegCloseKey(classKey);
  return S_OK;
}

PAVEX_EXPORT HRESULT DllUnregisterServer() {
  // The server key goes first, because RegDeleteKeyW does not delete a key that still has subkeys.
  // Errors, such as keys already absent, are ignored.
  RegDeleteKeyW(HKEY_CURRENT_USER, kServerKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kClassKey);
  return S_OK;
}
