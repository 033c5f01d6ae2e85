#include "table/PackRecovery.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ReportedNameLength = 64;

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
  const bool haveData = Exists(Files.DataBackup);
  const bool haveMemo = Exists(Files.MemoBackup);
  if (haveMemo && Exists(Files.Memo)) {
    // Step 4 was done: the new table is whole.
    if (haveData && !Remove(Files.DataBackup)) return;
    Remove(Files.MemoBackup);
  } else if (haveMemo) {
    // Steps 1 to 3: the old table comes back.
    if (haveData && !Move(Files.DataBackup, Files.Data)) return;
    Move(Files.MemoBackup, Files.Memo);
  } else if (haveData && !Exists(Files.Data)) {
    Move(Files.DataBackup, Files.Data);
  }
  for (const std::string* leftover : {&Files.DataNew, &Files.MemoNew})
    if (Exists(*leftover)) Remove(*leftover);
}

void DiscardNewFile(BufferedFile& F) {
  if (!F.IsOpen()) return;
  FileClose(F);
  if (const int code = TheFileEnv().Remove(F.Path); code != 0) Report(code, F.Name);
}

bool MayReplace(const std::string& Name, const std::string& RealPath) {
  if (TheFileEnv().Writable(RealPath)) return true;
  Report(DosError::AccessDenied, Name);
  return false;
}

bool PackReplace(const PackFiles& Files) {
  if (Files.Memo.empty()) return Move(Files.DataNew, Files.Data);
  struct Step {
    const std::string& From;
    const std::string& To;
  };
  const Step steps[] = {{Files.Memo, Files.MemoBackup},
                        {Files.Data, Files.DataBackup},
                        {Files.DataNew, Files.Data},
                        {Files.MemoNew, Files.Memo}};
  std::size_t done = 0;
  while (done < std::size(steps) && Move(steps[done].From, steps[done].To)) ++done;
  if (done < std::size(steps)) {
    // Back the way it came; what cannot be undone now PackRecover undoes at
    // the next open.
    while (done > 0) {
      --done;
      if (!Move(steps[done].To, steps[done].From)) return false;
    }
    return false;
  }
  TheFileEnv().SyncDirectory(DirectoryOf(Files.Data));
  if (Remove(Files.DataBackup)) Remove(Files.MemoBackup);
  return true;
}
