// The advisory lock that keeps a second program off an open table: a lock on
// the whole DBF (FileEnv::Lock), held from before the table is read until it
// is closed. The lock follows the file, not its name: a pack locks its new
// DBF before renaming it into place and then gives the old file's lock up.
#pragma once
#include <string>

// Whether a table whose writer's lock another program holds opens for
// reading beside it (read-only, saying so) instead of being refused: the
// program on the terminal and the verbs that only read set it; the verbs
// that write leave it off, so that a second writer is still refused.
void SetReadBesideWriter(bool Allowed);
bool ReadBesideWriter();

class TableLock {
 public:
  enum class Result { Locked, Busy, NoFile };

  TableLock() = default;
  ~TableLock() { Release(); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  TableLock& operator=(TableLock&& Other) noexcept;

  // Busy: another program holds the file. NoFile: no regular file there.
  Result Acquire(const std::string& Path);
  void Release();
  bool Held() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
};
