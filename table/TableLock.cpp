/*
 * Holds at most one lock per object, with -1 in handle_ for none; taking or moving in a lock first
 * gives up the one held.
 */
#include "table/TableLock.h"

#include "files/PlatformFile.h"

namespace {
bool readBesideWriter_ = false;
}

void SetReadBesideWriter(bool Allowed) { readBesideWriter_ = Allowed; }
bool ReadBesideWriter() { return readBesideWriter_; }

TableLock& TableLock::operator=(TableLock&& Other) noexcept {
  if (this != &Other) {
    Release();
    handle_ = Other.handle_;
    Other.handle_ = -1;
  }
  return *this;
}

TableLock::Result TableLock::Acquire(const std::string& Path) {
  Release();
  const int code = TheFileEnv().Lock(Path, handle_);
  if (code == 0) return Result::Locked;
  // Held() and Release() go by handle_ alone, so a failed attempt must leave -1 here.
  handle_ = -1;
  return code == DosError::AccessDenied ? Result::Busy : Result::NoFile;
}

void TableLock::Release() {
  if (handle_ < 0) return;
  TheFileEnv().Unlock(handle_);
  handle_ = -1;
}
