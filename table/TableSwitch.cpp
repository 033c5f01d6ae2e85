#include "table/TableSwitch.h"

#include <set>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/JournalFile.h"
#include "table/PackRecovery.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ReportedNameLength = 64;
const std::string JournalMagic = "rovana switch 1\n";
const std::string JournalEnd = "end\n";

void Report(int Code, const std::string& Path) {
  ReportError(static_cast<int16_t>(Code), Capped(Path, ReportedNameLength));
}

bool Exists(const std::string& Path) { return !Path.empty() && TheFileEnv().Exists(Path); }

bool Move(const std::string& From, const std::string& To) {
  const int code = TheFileEnv().Rename(From, To);
  if (code != 0) Report(code, From);
  return code == 0;
}

bool RemoveIfThere(const std::string& Path) { return RemoveFileIfThere(Path); }

std::string BackupOf(const std::string& Live) { return SideName(Live, PackBackupSuffix); }

std::string JournalBytes(const std::vector<SwitchFile>& Files, const std::string& Folder) {
  std::string bytes = JournalMagic + std::to_string(Files.size()) + "\n";
  for (const SwitchFile& f : Files) {
    PutJournalText(bytes, JournalPathOf(f.Live, Folder));
    PutJournalText(bytes, JournalPathOf(f.New, Folder));
  }
  return bytes + JournalEnd;
}

// The files a whole journal names; false for a journal that is not whole.
bool ParseJournal(const std::string& Bytes, const std::string& Folder, std::vector<SwitchFile>& Files) {
  if (Bytes.compare(0, JournalMagic.size(), JournalMagic) != 0 || Bytes.size() < JournalMagic.size() + JournalEnd.size() ||
      Bytes.compare(Bytes.size() - JournalEnd.size(), JournalEnd.size(), JournalEnd) != 0)
    return false;
  std::size_t at = JournalMagic.size();
  const std::size_t line = Bytes.find('\n', at);
  if (line == std::string::npos) return false;
  const std::string count = Bytes.substr(at, line - at);
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos) return false;
  at = line + 1;
  Files.assign(std::stoul(count), SwitchFile{});
  for (SwitchFile& f : Files) {
    if (!GetJournalText(Bytes, at, f.Live) || !GetJournalText(Bytes, at, f.New) || f.Live.empty()) return false;
    f.Live = PathFromJournal(f.Live, Folder);
    f.New = PathFromJournal(f.New, Folder);
  }
  return at + JournalEnd.size() == Bytes.size();
}

void SyncFolders(const std::vector<SwitchFile>& Files) {
  std::set<std::string> folders;
  for (const SwitchFile& f : Files) folders.insert(DirectoryOf(f.Live));
  for (const std::string& folder : folders) TheFileEnv().SyncDirectory(folder);
}

// The rest of a switch whose journal is whole: every new file still under
// its new name goes in (its live file to the backup first, as step 2), a
// file to be removed goes, then the backups and the journal. False when a
// rename failed (reported): the journal stays for the next open.
bool Complete(const std::vector<SwitchFile>& Files, const std::string& Journal) {
  bool ok = true;
  for (const SwitchFile& f : Files) {
    if (!f.New.empty() && !Exists(f.New)) continue;  // in place already
    if (Exists(f.Live) && !Exists(BackupOf(f.Live))) ok = Move(f.Live, BackupOf(f.Live)) && ok;
    if (!f.New.empty()) ok = Move(f.New, f.Live) && ok;
  }
  if (!ok) return false;
  SyncFolders(Files);
  // A backup that cannot be removed keeps the journal, so that the next
  // open removes it.
  for (const SwitchFile& f : Files) ok = RemoveIfThere(BackupOf(f.Live)) && ok;
  if (!ok) return true;
  RemoveIfThere(Journal);
  TheFileEnv().SyncDirectory(DirectoryOf(Journal));
  return true;
}

}  // namespace

std::string SwitchJournalOf(const std::string& Data) { return SideName(Data, SwitchJournalSuffix); }

bool SwitchFiles(const std::string& Data, const std::vector<SwitchFile>& Files) {
  if (Files.size() == 1 && !Files[0].New.empty()) {
    const bool moved = Move(Files[0].New, Files[0].Live);
    if (moved) TheFileEnv().SyncDirectory(DirectoryOf(Files[0].Live));
    return moved;
  }
  const std::string journal = SwitchJournalOf(Data);
  if (!WriteJournalFile(journal, JournalBytes(Files, DirectoryOf(journal)))) return false;

  // Step 2 for every file, then step 3; each rename done is remembered so
  // that a failure is undone in the reverse order.
  struct Done {
    std::string From, To;
  };
  std::vector<Done> done;
  bool ok = true;
  for (const SwitchFile& f : Files)
    if (ok && Exists(f.Live)) {
      ok = Move(f.Live, BackupOf(f.Live));
      if (ok) done.push_back({f.Live, BackupOf(f.Live)});
    }
  for (const SwitchFile& f : Files)
    if (ok && !f.New.empty()) {
      ok = Move(f.New, f.Live);
      if (ok) done.push_back({f.New, f.Live});
    }
  if (ok) return Complete(Files, journal);

  bool undone = true;
  while (undone && !done.empty()) {
    undone = Move(done.back().To, done.back().From);
    done.pop_back();
  }
  if (!undone) {
    // The old files cannot all be put back: the new ones, all written and
    // on the disk, go in instead, now or at the next open.
    return Complete(Files, journal);
  }
  RemoveIfThere(journal);
  TheFileEnv().SyncDirectory(DirectoryOf(journal));
  return false;
}

bool SwitchRecover(const std::string& Data) {
  const std::string journal = SwitchJournalOf(Data);
  if (!Exists(journal)) return false;
  std::string bytes;
  std::vector<SwitchFile> files;
  if (ReadJournalFile(journal, bytes) && ParseJournal(bytes, DirectoryOf(journal), files)) {
    Complete(files, journal);
  } else {
    RemoveIfThere(journal);  // not whole: no file was renamed yet
  }
  return true;
}
