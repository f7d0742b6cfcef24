#include "game/core/FileDataProvider.h"

FileDataProvider::FileDataProvider(const std::string& path) : file_(std::fopen(path.c_str(), "rb")), name_(path) {}

FileDataProvider::~FileDataProvider() {
  if (file_) std::fclose(file_);
}

size_t FileDataProvider::read(void* buffer, size_t count) {
  if (!file_ || !buffer || count == 0) return 0;
  return std::fread(buffer, 1, count, file_);
}
