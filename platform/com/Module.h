#pragma once
// What an in-process server asks of its loader: its own file name and string
// resources, the attach/detach notification, a message box, the high-resolution counter;
// and, for hosts, creating an object by class identifier from its per-user
// registration (the loader side of COM).
#include <string>

#include "platform/com/Com.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

/// Copies the full path of the file that holds the address hModule into buf (size
/// characters, terminated); returns its length, or size when it was cut short, or 0.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR buf, DWORD size);
/// One string resource compiled into a module: its number and its text. A module's
/// strings are the table it exports as NerithStringResources, ended by an entry
/// with no text (what a resource section is to the Windows loader).
struct StringResource {
  UINT id;
  const char* text;
};
/// Copies string resource id of the module holding the address hInstance into buf
/// (at most bufferMax - 1 characters, then a zero); returns the characters copied,
/// or 0 when there is no such module or string or buf has no room.
int LoadStringA(HINSTANCE hInstance, UINT id, char* buf, int bufferMax);
/// Thread attach and detach are never reported here; kept so entry points read as they do elsewhere.
BOOL DisableThreadLibraryCalls(HMODULE hModule);
/// There is no desktop to show it on: "caption: text" goes to standard error.
int MessageBoxW(void* owner, LPCWSTR text, LPCWSTR caption, UINT type);
/// Counter ticks (nanoseconds of the monotonic clock).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
/// Ticks per second of QueryPerformanceCounter.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

/// Loads the server registered per user for clsid (its InProcServer32 path), asks it
/// for its class factory and creates one object; the library stays loaded until
/// CoFreeUnusedLibraries finds it unused.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
/// Unloads the servers loaded by CoCreateInstance whose DllCanUnloadNow says S_OK.
void CoFreeUnusedLibraries();

namespace com {
/// UTF-8 to UTF-16.
std::u16string widen(const std::string& s);
/// UTF-16 (up to its terminator) to UTF-8.
std::string narrow(const char16_t* s);
/// The braced text form of a GUID, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string guidString(REFGUID g);
}  // namespace com
