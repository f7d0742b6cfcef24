/*
 * Keeps the per-user registry as a text file. Each call parses the file into an ordered map from
 * lower-cased key path to Key, works on that map in memory and, when it changes something, writes
 * the whole map back. Every public call resolves the store's name, takes an exclusive flock on a
 * sibling .lock file for its whole read-modify-write, then loads, acts and saves; nothing is
 * cached between calls. Handles are heap RegistryKeyHandle objects recording only a path and the
 * access asked for, while the root is a fixed sentinel that is never allocated. A key's deny mask
 * is checked against the requested access when it is opened or created.
 */
#include "platform/com/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/com/Module.h"

// Later calls look the key up again by this path, so a key deleted after the handle was opened
// gives ERROR_KEY_DELETED.
struct RegistryKeyHandle {
  std::string path;  // as the key was opened; "" is the root
  DWORD access;
};

namespace {

// An empty name is the key's default value, written as @ in the file.
struct Value {
  std::string name;
  DWORD type = 0;
  std::vector<uint8_t> bytes;
};

// path keeps the spelling last read or first created, while the map is keyed by its lower-case
// form.
struct Key {
  std::string path;
  DWORD deny = 0;
  std::vector<Value> values;
};

// Keyed by the lower-case path, which also gives the file a stable order.
using Hive = std::map<std::string, Key>;

// Only ASCII letters fold, so names with other letters match only when their bytes are identical.
std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Missing parents are made first, by recursing on the part before the last slash, and an existing
// non-directory fails. EEXIST counts as success, so two processes creating the same directory both
// go on.
bool mkdirs(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !mkdirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string parentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The store's file lock, held from the read to the write of one call.
class StoreLock {
 public:
  // Writers create the directory and the lock file first. Readers pass create false and, if the
  // lock file is absent, go on without a lock; LOCK_EX blocks until other holders close theirs.
  explicit StoreLock(const std::string& store, bool create) {
    if (create) mkdirs(parentDir(store));
    fd_ = open((store + ".lock").c_str(), O_RDWR | (create ? O_CREAT : 0) | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

// Names separated by single backslashes, without control characters.
bool validPath(const std::string& path) {
  // Leading, trailing or doubled backslashes are rejected, so every component between separators
  // is non-empty.
  if (path.empty() || path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string::npos)
    return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Odd lengths are refused before the loop, so text[i + 1] always exists; empty text yields no
// bytes and succeeds.
bool parseHex(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(uint8_t(hi * 16 + lo));
  }
  return true;
}

// Quote and backslash get a backslash, and control characters become \xNN, so every name stays on
// one line and unquoteName reads back the same bytes.
std::string quoteName(const std::string& name) {
  std::string out = "\"";
  for (unsigned char c : name) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Reads a quoted name starting at line[0]; returns the index after the closing quote, or 0.
size_t unquoteName(const std::string& line, std::string* name) {
  name->clear();
  for (size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') return i + 1;
    if (c != '\\') {
      *name += c;
      continue;
    }
    if (++i >= line.size()) return 0;
    if (line[i] == 'x') {
      // Both digits after x must be present; the loop then resumes after the second one.
      if (i + 2 >= line.size()) return 0;
      const int hi = hexDigit(line[i + 1]), lo = hexDigit(line[i + 2]);
      if (hi < 0 || lo < 0) return 0;
      *name += char(hi * 16 + lo);
      i += 2;
    } else {
      *name += line[i];
    }
  }
  // Reaching the end without a closing quote fails; 0 can never be a valid result, because index 0
  // is the opening quote.
  return 0;
}

// Reads the store; false (with a message naming the line) when it does not parse.
bool load(const std::string& file, Hive* hive) {
  hive->clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;  // no file yet: an empty store
  std::string line;
  Key* current = nullptr;
  int lineNo = 0;
  // On any parse failure the file and line are reported and load fails as a whole. The caller then
  // answers ERROR_BADDB without saving over the file.
  auto bad = [&](const char* why) {
    std::fprintf(stderr, "registry %s: line %d: %s; the store is left as it is\n", file.c_str(), lineNo, why);
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.size() < 3 || line.back() != ']') return bad("a key line is [path]");
      const std::string path = line.substr(1, line.size() - 2);
      if (!validPath(path)) return bad("a key path is names separated by single backslashes");
      // A repeated [path] differing only in case lands in the same Key: its values are appended,
      // and the later spelling becomes path.
      Key& k = (*hive)[lower(path)];
      k.path = path;
      current = &k;
    } else if (!current) {
      return bad("a value before the first key");
    } else if (line.compare(0, 5, "deny=") == 0) {
      char* end = nullptr;
      errno = 0;
      const unsigned long mask = std::strtoul(line.c_str() + 5, &end, 16);
      // strtoul alone would take a leading minus and wrap it, and with 64-bit longs it would
      // accept more than 32 bits; the find and range checks refuse both, and *end refuses trailing
      // text.
      if (*end != '\0' || end == line.c_str() + 5 || line.find('-', 5) != std::string::npos || errno == ERANGE || mask > 0xFFFFFFFFul)
        return bad("deny= takes a hexadecimal mask of 32 bits");
      current->deny = DWORD(mask);
    } else {
      Value v;
      size_t pos;
      if (line[0] == '@') {
        pos = 1;
      } else if (line[0] == '"') {
        pos = unquoteName(line, &v.name);
        if (!pos) return bad("an unterminated value name");
      } else {
        return bad("neither a key, a deny mask nor a value");
      }
      // pos is 1 after @, or just past the closing quote; for example, "Name"=1:4100 gives a value
      // Name of type 1 with the bytes 41 00.
      if (pos >= line.size() || line[pos] != '=') return bad("a value name is followed by =type:bytes");
      char* end = nullptr;
      errno = 0;
      const unsigned long type = std::strtoul(line.c_str() + pos + 1, &end, 10);
      // The type must be decimal digits ending at ':', with no minus sign and nothing beyond 32
      // bits.
      if (*end != ':' || end == line.c_str() + pos + 1 || std::find(line.c_str() + pos + 1, static_cast<const char*>(end), '-') != end || errno == ERANGE || type > 0xFFFFFFFFul)
        return bad("a value's type is a decimal number of 32 bits before ':'");
      v.type = DWORD(type);
      if (!parseHex(std::string(end + 1), &v.bytes)) return bad("a value's bytes are pairs of hexadecimal digits");
      current->values.push_back(std::move(v));
    }
  }
  // Every key's parents exist, as they do in a registry; a hand-edited file may skip them.
  std::vector<std::string> paths;
  for (const auto& kv : *hive) paths.push_back(kv.second.path);
  // Each backslash marks a parent prefix: A\B\C adds A and A\B when they are absent, and spellings
  // already present are kept.
  for (const std::string& p : paths)
    for (size_t s = p.find('\\'); s != std::string::npos; s = p.find('\\', s + 1)) {
      Key& parent = (*hive)[lower(p.substr(0, s))];
      if (parent.path.empty()) parent.path = p.substr(0, s);
    }
  return true;
}

bool save(const std::string& file, const Hive& hive) {
  std::ostringstream out;
  out << "# Nerith per-user registry: [key], deny=<hex access mask>, \"name\" or @=<type>:<hex bytes>\n";
  for (const auto& kv : hive) {
    const Key& k = kv.second;
    out << '[' << k.path << "]\n";
    // A zero mask is left out, which matches the default that load gives a key.
    if (k.deny) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%x", unsigned(k.deny));
      out << "deny=" << buf << '\n';
    }
    for (const Value& v : k.values) {
      out << (v.name.empty() ? std::string("@") : quoteName(v.name)) << '=' << v.type << ':';
      static const char* digits = "0123456789abcdef";
      for (uint8_t b : v.bytes) out << digits[b >> 4] << digits[b & 15];
      out << '\n';
    }
  }
  const std::string text = out.str();
  // The text is built in full first and handed to writeFileAtomically in one call, so the store is
  // replaced whole.
  return mkdirs(parentDir(file)) && platform::writeFileAtomically(file, text.data(), text.size());
}

// Joins a handle's path and a sub-key; false for empty components or control characters.
bool join(HKEY key, LPCWSTR subKey, std::string* out) {
  // The root adds no prefix, while any other handle adds its path. A null or empty subKey yields
  // the base itself, which lets Create and Open reopen a key or the root.
  std::string base;
  if (key != HKEY_CURRENT_USER) {
    if (!key) return false;
    base = key->path;
  }
  const std::string sub = subKey ? com::narrow(subKey) : std::string();
  if (!sub.empty() && !validPath(sub)) return false;
  *out = base.empty() ? sub : sub.empty() ? base : base + "\\" + sub;
  return true;
}

// The root carries every right. Deny masks are consulted only at open or create, against the
// access asked for then.
DWORD handleAccess(HKEY key) { return key == HKEY_CURRENT_USER ? ~DWORD(0) : key->access; }

// Names match without regard to ASCII case, and the first match wins.
Value* findValue(Key& k, const std::string& name) {
  const std::string l = lower(name);
  for (Value& v : k.values)
    if (lower(v.name) == l) return &v;
  return nullptr;
}

// The caller owns the handle until RegCloseKey deletes it.
HKEY newHandle(const std::string& path, DWORD access) { return new RegistryKeyHandle{path, access}; }

}  // namespace

namespace com {
// The environment is read on every call, so changing NERITH_REGISTRY between calls switches
// stores. An empty variable counts as unset, and without HOME the current directory is used.
std::string registryPath() {
  if (const char* p = std::getenv("NERITH_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/nerith/registry";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/nerith/registry";
}
}  // namespace com

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, DWORD access, const void*, HKEY* result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  if (!join(key, subKey, &path)) return key ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  // A handle without KEY_CREATE_SUB_KEY may still reopen its own key (empty subKey), but cannot
  // reach below it.
  if (!(handleAccess(key) & KEY_CREATE_SUB_KEY) && path != (key == HKEY_CURRENT_USER ? "" : key->path))
    return ERROR_ACCESS_DENIED;
  const std::string file = com::registryPath();
  StoreLock lock(file, true);
  Hive hive;
  if (!load(file, &hive)) return ERROR_BADDB;
  bool created = false;
  if (!path.empty()) {
    DWORD parentDeny = 0;
    size_t start = 0;
    // Walks each prefix from the top, creating the missing ones; keys made on the way carry no
    // deny mask.
    for (;;) {
      const size_t s = path.find('\\', start);
      const std::string prefix = path.substr(0, s);
      auto it = hive.find(lower(prefix));
      if (it == hive.end()) {
        // parentDeny holds the previous prefix's mask: creating A\B\C, where A denies
        // KEY_CREATE_SUB_KEY and B is missing, is refused at B.
        if (parentDeny & KEY_CREATE_SUB_KEY) return ERROR_ACCESS_DENIED;
        Key& k = hive[lower(prefix)];
        k.path = prefix;
        created = true;
        parentDeny = 0;
      } else {
        parentDeny = it->second.deny;
      }
      if (s == std::string::npos) break;
      start = s + 1;
    }
    // An existing key opens only if none of the requested bits is denied. A newly created key
    // skips this check, since its mask is zero.
    if (!created && (access & hive[lower(path)].deny)) return ERROR_ACCESS_DENIED;
    if (created && !save(file, hive)) return ERROR_WRITE_FAULT;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = path.empty() ? HKEY_CURRENT_USER : newHandle(path, access);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, DWORD access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  if (!join(key, subKey, &path)) return key ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  // Only the root with no subKey gives an empty path, and it comes back without the store being
  // read.
  if (path.empty()) {
    *result = HKEY_CURRENT_USER;
    return ERROR_SUCCESS;
  }
  const std::string file = com::registryPath();
  StoreLock lock(file, false);
  Hive hive;
  if (!load(file, &hive)) return ERROR_BADDB;
  auto it = hive.find(lower(path));
  if (it == hive.end()) return ERROR_FILE_NOT_FOUND;
  if (access & it->second.deny) return ERROR_ACCESS_DENIED;
  *result = newHandle(it->second.path, access);
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD bytes) {
  if (!key) return ERROR_INVALID_HANDLE;
  if (!data && bytes) return ERROR_INVALID_PARAMETER;
  if (!(handleAccess(key) & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (key == HKEY_CURRENT_USER) return ERROR_ACCESS_DENIED;  // the root holds keys only
  const std::string file = com::registryPath();
  StoreLock lock(file, true);
  Hive hive;
  if (!load(file, &hive)) return ERROR_BADDB;
  auto it = hive.find(lower(key->path));
  if (it == hive.end()) return ERROR_KEY_DELETED;
  const std::string valueName = name ? com::narrow(name) : std::string();
  Value* v = findValue(it->second, valueName);
  // A name absent in every case is appended. An existing value keeps its spelling and takes the
  // new type and bytes.
  if (!v) {
    it->second.values.push_back(Value{valueName, 0, {}});
    v = &it->second.values.back();
  }
  v->type = type;
  // Zero bytes with null data stores an empty value.
  v->bytes.assign(data, data + bytes);
  return save(file, hive) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* bytes) {
  if (!key) return ERROR_INVALID_HANDLE;
  if (data && !bytes) return ERROR_INVALID_PARAMETER;
  if (!(handleAccess(key) & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (key == HKEY_CURRENT_USER) return ERROR_FILE_NOT_FOUND;
  const std::string file = com::registryPath();
  StoreLock lock(file, false);
  Hive hive;
  if (!load(file, &hive)) return ERROR_BADDB;
  auto it = hive.find(lower(key->path));
  if (it == hive.end()) return ERROR_KEY_DELETED;
  const Value* v = findValue(it->second, name ? com::narrow(name) : std::string());
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  const DWORD size = DWORD(v->bytes.size());
  // With null data, only the type and size are reported, which serverPath uses to size its buffer.
  // A 10-byte value with *bytes 8 gives ERROR_MORE_DATA, sets *bytes to 10 and copies nothing.
  if (data && *bytes < size) {
    *bytes = size;
    return ERROR_MORE_DATA;
  }
  if (data && size) std::memcpy(data, v->bytes.data(), size);
  if (bytes) *bytes = size;
  return ERROR_SUCCESS;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (!join(key, subKey, &path)) return key ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  const std::string file = com::registryPath();
  StoreLock lock(file, false);
  Hive hive;
  if (!load(file, &hive)) return ERROR_BADDB;
  const std::string l = lower(path);
  auto it = hive.find(l);
  if (it == hive.end()) return ERROR_FILE_NOT_FOUND;
  if (it->second.deny & DELETE) return ERROR_ACCESS_DENIED;
  // Lower-cased children all begin with the key's path plus a backslash, so lower_bound on that
  // prefix lands on a child whenever one exists, and such a key is refused.
  const std::string childPrefix = l + "\\";
  auto child = hive.lower_bound(childPrefix);
  if (child != hive.end() && child->first.compare(0, childPrefix.size(), childPrefix) == 0) return ERROR_ACCESS_DENIED;
  hive.erase(it);
  return save(file, hive) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  // The root sentinel was never allocated, so only real handles are deleted.
  if (key != HKEY_CURRENT_USER) delete key;
  return ERROR_SUCCESS;
}
