// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
#pragma once
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Dir() const { return dir_; }  // ends in "/"
  std::string Path(const std::string& Name) const { return dir_ + Name; }

 private:
  std::string dir_;
};

// Whole-file helpers for fixtures and checks.
std::string ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const std::string& Bytes);
bool FileIsThere(const std::string& Path);
