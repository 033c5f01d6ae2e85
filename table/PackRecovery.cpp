#include "table/PackRecovery.h"

#include <cstring>

#include "files/BufferedFile.h"
#include "files/PlatformFile.h"

namespace {

bool Exists(const std::string& Path) { return TheFileEnv().Exists(Path); }

// Reported, and fatal, like every rename and erase of the program.
bool Restore(const std::string& Backup) {
  BufferedFile file;
  file.Name = file.Path = Backup;
  return FileRename(file, Backup.substr(0, Backup.size() - std::strlen(PackBackupSuffix)));
}

bool Erase(const std::string& Path) {
  BufferedFile file;
  file.Name = file.Path = Path;
  return FileErase(file);
}

}  // namespace

void PackRecover(const std::string& DataName, const std::string& MemoName) {
  const std::string dataBackup = ResolveExisting(DataName + PackBackupSuffix);
  const std::string memoBackup = ResolveExisting(MemoName + PackBackupSuffix);
  const bool haveData = Exists(dataBackup);
  const bool haveMemo = Exists(memoBackup);
  if (haveMemo && Exists(ResolveExisting(MemoName))) {
    if (haveData && !Erase(dataBackup)) return;
    Erase(memoBackup);
  } else if (haveMemo) {
    if (haveData && !Restore(dataBackup)) return;
    Restore(memoBackup);
  } else if (haveData && !Exists(ResolveExisting(DataName))) {
    Restore(dataBackup);
  }
}
