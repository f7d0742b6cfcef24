#pragma once
// The per-user registry, kept in one text file: keys are backslash paths
// (matched without regard to ASCII case), each with named values of a type and
// raw bytes. Every call reads the file and every change rewrites it whole
// (temporary file, then rename) under a lock file, so a host and the libraries
// it loads, each with its own copy of this code, see one store.
//
// The file is $NERITH_REGISTRY, else $XDG_CONFIG_HOME/nerith/registry, else
// ~/.config/nerith/registry. A key may carry "deny=<mask>": access rights that
// opening it refuses (the stand-in for a key's access list). A file that does
// not read is left alone and every call answers ERROR_BADDB.
#include <string>

#include "platform/com/Com.h"

struct RegistryKeyHandle;
typedef RegistryKeyHandle* HKEY;
/// The per-user root.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001u)))

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_KEY_DELETED = 1018;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD KEY_READ = 0x00020019;
constexpr DWORD KEY_WRITE = 0x00020006;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

/// Opens subKey below key with the given access, creating it and any missing keys on the way.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, DWORD access,
                     const void* security, HKEY* result, DWORD* disposition);
/// Opens an existing key.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, DWORD access, HKEY* result);
/// Sets a value (null or empty name: the key's default value) to bytes of a type.
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes);
/// Reads a value: its type and, when data is given, its bytes (ERROR_MORE_DATA when *bytes is too small).
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* bytes);
/// Deletes a key that has no sub-keys.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
/// Closes a handle from RegCreateKeyExW or RegOpenKeyExW.
LONG RegCloseKey(HKEY key);

namespace com {
/// The store's file name as the calls above resolve it now.
std::string registryPath();
}  // namespace com
