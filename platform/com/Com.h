#pragma once
// COM's binary conventions as the side libraries and their hosts share them:
// GUIDs, HRESULTs, IUnknown and class factories. Interfaces are structs of pure
// virtual functions, so their table order is their declaration order and a host
// built apart from a library calls it through the same slots.
//
// Wide strings are UTF-16 (char16_t), as the registry and module calls expect:
// byte counts of string values are (characters + 1) x 2.
#include <cstdint>
#include <cstring>

#include "platform/d3d9/D3D9Types.h"

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef char16_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef void* HANDLE;
/// A module handle: any address inside the module (the loader finds the file from it).
typedef void* HINSTANCE;
typedef HINSTANCE HMODULE;

struct LARGE_INTEGER {
  LONGLONG QuadPart;
};

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

/// A Win32 error code as an HRESULT: codes above 0 get the Win32 facility, 0 and below pass unchanged.
inline HRESULT HRESULT_FROM_WIN32(LONG code) {
  return code <= 0 ? HRESULT(code) : HRESULT(0x80070000u | (uint32_t(code) & 0xFFFFu));
}

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  /// Hands out the interface riid of the same object with a new reference, or E_NOINTERFACE.
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  /// Adds a reference; returns the new count.
  virtual ULONG AddRef() = 0;
  /// Drops a reference (the object goes at zero); returns the count left.
  virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
  /// Creates an object of the factory's class and asks it for riid.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  /// TRUE keeps the server loaded until the matching FALSE.
  virtual HRESULT LockServer(BOOL lock) = 0;
};

/// The platform cannot tell whether memory is writable; a null pointer is the case that matters.
inline bool IsBadWritePtr(const void* p, size_t /*bytes*/) { return p == nullptr; }

/// Releases *p and clears it when it holds an interface.
template <class T>
inline void SafeRelease(T** p) {
  if (*p) {
    (*p)->Release();
    *p = nullptr;
  }
}
