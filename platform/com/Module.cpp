/*
 * Implements the loader-side calls an in-process server expects, on top of the dynamic linker, the
 * steady clock and standard error. CoCreateInstance reads a class's InProcServer32 path from the
 * per-user registry, dlopens that library, records its handle and its DllCanUnloadNow in a
 * process-wide list guarded by a mutex, then asks its class factory for one object.
 * CoFreeUnusedLibraries later walks that list and closes the libraries that answer S_OK. The com
 * helpers convert between UTF-8 and UTF-16 and format GUIDs for registry key names.
 */
#include "platform/com/Module.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/Registry.h"

// dladdr maps the address to the loaded file that contains it; realpath makes the name absolute,
// and the loader's own spelling is used when realpath fails.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  Dl_info info{};
  if (!hModule || !dladdr(hModule, &info) || !info.dli_fname) {
    buf[0] = 0;
    return 0;
  }
  char full[PATH_MAX];
  const std::u16string path = com::widen(realpath(info.dli_fname, full) ? full : info.dli_fname);
  // A name that does not fit is cut and terminated, and the full size reports it.
  const DWORD n = path.size() < size ? DWORD(path.size()) : size - 1;
  std::copy(path.begin(), path.begin() + n, buf);
  buf[n] = 0;
  // With size 5 and a 7-character path, n is 4: four characters and a terminator are written and 5
  // is returned, so a return equal to size means the name was cut.
  return path.size() < size ? n : size;
}

int LoadStringA(HINSTANCE hInstance, UINT id, char* buf, int bufferMax) {
  if (!buf || bufferMax <= 0) return 0;
  buf[0] = 0;
  Dl_info info{};
  if (!hInstance || !dladdr(hInstance, &info) || !info.dli_fname) return 0;
  // Already loaded (it holds the address), so this only finds it; the search
  // starts in the module itself, so its own table is the one found.
  void* module = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!module) return 0;
  const auto* strings = static_cast<const StringResource*>(dlsym(module, "NerithStringResources"));
  int copied = 0;
  // The table ends at the first entry with null text, and a module exporting no table gives a null
  // pointer, so the loop does not run; the first entry with a matching id wins.
  for (const StringResource* s = strings; s && s->text; ++s) {
    if (s->id != id) continue;
    // With bufferMax 4 and the text "hello", three bytes "hel" and a zero are written and 3 is
    // returned.
    const size_t length = std::min(std::strlen(s->text), size_t(bufferMax - 1));
    std::memcpy(buf, s->text, length);
    buf[length] = 0;
    copied = int(length);
    break;
  }
  dlclose(module);
  return copied;
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

int MessageBoxW(void*, LPCWSTR text, LPCWSTR caption, UINT) {
  std::fprintf(stderr, "%s: %s\n", caption ? com::narrow(caption).c_str() : "Error",
               text ? com::narrow(text).c_str() : "");
  return IDOK;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

namespace {

typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT (*CanUnloadNowFn)();

struct LoadedServer {
  void* handle;
  CanUnloadNowFn canUnload;
};

std::mutex& serversMutex() {
  static std::mutex m;
  return m;
}
std::vector<LoadedServer>& servers() {
  static std::vector<LoadedServer> list;
  return list;
}

// The registered path of clsid's server, or an empty string.
std::u16string serverPath(REFCLSID clsid) {
  // The class's key lives under the per-user root, and its default value (null name) holds the
  // server's path.
  const std::u16string key = com::widen("Software\\Classes\\CLSID\\" + com::guidString(clsid) + "\\InProcServer32");
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return {};
  DWORD type = 0, bytes = 0;
  std::u16string path;
  // The first query passes no buffer, so it learns only the type and the byte count. That count
  // includes the terminator, so anything under 2 bytes cannot hold a path.
  if (RegQueryValueExW(k, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ &&
      bytes >= 2) {
    std::vector<char16_t> buf(bytes / 2 + 1, 0);
    if (RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes) == ERROR_SUCCESS)
      path = buf.data();
  }
  RegCloseKey(k);
  return path;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  const std::u16string path = serverPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  // RTLD_LOCAL keeps each server's symbols to itself, so the dlsym calls below find this library's
  // own entry points.
  void* lib = dlopen(com::narrow(path.c_str()).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "CoCreateInstance: %s\n", dlerror());
    return CO_E_DLLNOTFOUND;
  }
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(lib, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<CanUnloadNowFn>(dlsym(lib, "DllCanUnloadNow"));
  if (!getClassObject || !canUnload) {
    dlclose(lib);
    return CO_E_ERRORINDLL;
  }
  {
    std::lock_guard<std::mutex> lock(serversMutex());
    servers().push_back({lib, canUnload});  // one entry per dlopen, closed once each
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(serversMutex());
  auto& list = servers();
  // i advances only when nothing was erased, because erase shifts the next entry into slot i. A
  // library opened twice has two entries and is closed once per entry.
  for (size_t i = 0; i < list.size();) {
    if (list[i].canUnload() == S_OK) {
      dlclose(list[i].handle);
      list.erase(list.begin() + long(i));
    } else {
      ++i;
    }
  }
}

namespace com {

// Decodes one UTF-8 sequence per turn. The lead byte gives the number of continuation bytes
// (110xxxxx one, 1110xxxx two, 11110xxx three) and its payload bits; any other lead byte becomes
// U+FFFD.
std::u16string widen(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      extra = 3;
    } else {
      cp = 0xFFFD;
      extra = 0;
    }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      // A missing or non-10xxxxxx continuation byte turns the sequence into U+FFFD. The break
      // skips ++i, so that byte is read again as a lead.
      if (i >= s.size() || (static_cast<unsigned char>(s[i]) >> 6) != 2) {
        cp = 0xFFFD;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    // Code points above U+FFFF become a surrogate pair: for U+1F600, 0x1F600 - 0x10000 is 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp > 0x10FFFF ? 0xFFFD : cp);
    }
  }
  return out;
}

std::string narrow(const char16_t* s) {
  std::string out;
  if (!s) return out;
  for (; *s; ++s) {
    uint32_t cp = *s;
    // A high surrogate followed by a low one combines into one code point. Reading s[1] stays in
    // bounds, because the terminator is not a low surrogate.
    if (cp >= 0xD800 && cp < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
      ++s;
    }
    // One to four bytes are emitted depending on the range; for example, U+00E9 is below 0x800 and
    // gives 0xC3 0xA9.
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string guidString(REFGUID g) {
  char buf[40];
  // The 38 characters plus a terminator fit in 40. Hex digits are upper case, so one GUID always
  // yields the same key name.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

}  // namespace com
