/*
 * Works out the names a pack uses beside a table, swaps the new files in and settles what an
 * interrupted swap left behind. PackFilesOf builds the names from the table's paths, and
 * PackReplace and PackRecover must get the same set for one to find the other's files. PackRecover
 * asks SwitchRecover first; only when that returns false does it judge by which backups and live
 * files exist.
 */
#include "table/PackRecovery.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"
#include "table/TableSwitch.h"

namespace {

constexpr std::size_t ReportedNameLength = 64;

// An empty path counts as absent, so the empty memo names of a table without a memo need no
// separate case in PackRecover.
bool Exists(const std::string& Path) { return !Path.empty() && TheFileEnv().Exists(Path); }

void Report(int Code, const std::string& Path) {
  ReportError(static_cast<int16_t>(Code), Capped(Path, ReportedNameLength));
}

// A reported, never fatal rename: the caller undoes what it must.
bool Move(const std::string& From, const std::string& To) {
  const int code = TheFileEnv().Rename(From, To);
  if (code != 0) Report(code, From);
  return code == 0;
}

bool Remove(const std::string& Path) {
  const int code = TheFileEnv().Remove(Path);
  if (code != 0) Report(code, Path);
  return code == 0;
}

}  // namespace

PackFiles PackFilesOf(const std::string& Data, const std::string& Memo) {
  PackFiles f;
  f.Data = FollowLinks(Data);
  f.DataNew = SideName(f.Data, PackNewSuffix);
  f.DataBackup = SideName(f.Data, PackBackupSuffix);
  if (!Memo.empty()) {
    f.Memo = FollowLinks(Memo);
    f.MemoNew = SideName(f.Memo, PackNewSuffix);
    f.MemoBackup = SideName(f.Memo, PackBackupSuffix);
  }
  return f;
}

void PackRecover(const PackFiles& Files) {
  if (SwitchRecover(Files.Data)) {
    for (const std::string* leftover : {&Files.DataNew, &Files.MemoNew})
      if (Exists(*leftover)) Remove(*leftover);
    return;
  }
  const bool haveData = Exists(Files.DataBackup);
  const bool haveMemo = Exists(Files.MemoBackup);
  if (haveMemo && Exists(Files.Memo)) {
    // Step 4 was done: the new table is whole.
    if (haveData && !Remove(Files.DataBackup)) return;
    Remove(Files.MemoBackup);
  } else if (haveMemo) {
    // Steps 1 to 3: the old table comes back.
    if (haveData && !Move(Files.DataBackup, Files.Data)) return;
    // The memo comes back last: if it were live while the DBF backup remained, the next run would
    // take the pack as finished and delete that backup, the old table.
    Move(Files.MemoBackup, Files.Memo);
  } else if (haveData && !Exists(Files.Data)) {
    Move(Files.DataBackup, Files.Data);
  } else if (haveData) {
    // A switch without a memo file had finished: the backup goes.
    Remove(Files.DataBackup);
  }
  for (const std::string* leftover : {&Files.DataNew, &Files.MemoNew})
    if (Exists(*leftover)) Remove(*leftover);
}

void DiscardNewFile(BufferedFile& F) {
  if (!F.IsOpen()) return;
  // Closed before the removal, since some platforms refuse to remove an open file.
  FileClose(F);
  if (const int code = TheFileEnv().Remove(F.Path); code != 0) Report(code, F.Name);
}

bool MayReplace(const std::string& Name, const std::string& RealPath) {
  if (TheFileEnv().Writable(RealPath)) return true;
  Report(DosError::AccessDenied, Name);
  return false;
}

bool PackReplace(const PackFiles& Files) {
  std::vector<SwitchFile> files;
  if (!Files.Memo.empty()) files.push_back({Files.Memo, Files.MemoNew});
  files.push_back({Files.Data, Files.DataNew});
  // Files.Data is also the name PackRecover passes to SwitchRecover, so the two calls must agree
  // on it.
  return SwitchFiles(Files.Data, files);
}
