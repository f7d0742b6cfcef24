/*
 * Bytes are written through platform::AtomicFile and committed on close, which the destructor also
 * calls. Closing a file that never opened returns false and logs nothing.
 */
#include "game/core/CFileDataSaver.h"

#include "game/core/Log.h"

CFileDataSaver::CFileDataSaver(const std::string& path) : name_(path) { file_.open(path); }

CFileDataSaver::~CFileDataSaver() { close(); }

size_t CFileDataSaver::write(const void* bytes, size_t count) {
  if (!bytes) return 0;
  return file_.write(bytes, count);
}

bool CFileDataSaver::close() {
  if (!file_.isOpen()) return false;
  const bool ok = file_.commit();
  if (!ok) Log::error("%s: could not write the file; the previous version is kept", name_.c_str());
  return ok;
}
