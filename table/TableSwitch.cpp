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

// The journal: its state ("prepare": the new files are being made, none
// renamed yet; "switch": all are whole, the renames may have begun), the
// files of the switch, and the work files that go with it either way.
struct Journal {
  bool Switching = false;
  std::vector<SwitchFile> Files;
  std::vector<std::string> Work;
};

std::string JournalBytes(const Journal& J, const std::string& Folder) {
  std::string bytes = JournalMagic;
  PutJournalText(bytes, J.Switching ? "switch" : "prepare");
  PutJournalText(bytes, std::to_string(J.Files.size()));
  for (const SwitchFile& f : J.Files) {
    PutJournalText(bytes, JournalPathOf(f.Live, Folder));
    PutJournalText(bytes, JournalPathOf(f.New, Folder));
  }
  PutJournalText(bytes, std::to_string(J.Work.size()));
  for (const std::string& w : J.Work) PutJournalText(bytes, JournalPathOf(w, Folder));
  return bytes + JournalEnd;
}

// False for a journal that is not whole.
bool ParseJournal(const std::string& Bytes, const std::string& Folder, Journal& J) {
  if (Bytes.compare(0, JournalMagic.size(), JournalMagic) != 0) return false;
  std::size_t at = JournalMagic.size();
  std::string state;
  int64_t count = 0;
  if (!GetJournalText(Bytes, at, state) || (state != "prepare" && state != "switch")) return false;
  J.Switching = state == "switch";
  if (!GetJournalNumber(Bytes, at, count) || count > 1000) return false;
  J.Files.assign(static_cast<std::size_t>(count), SwitchFile{});
  for (SwitchFile& f : J.Files) {
    if (!GetJournalText(Bytes, at, f.Live) || !GetJournalText(Bytes, at, f.New) || f.Live.empty()) return false;
    f.Live = PathFromJournal(f.Live, Folder);
    f.New = PathFromJournal(f.New, Folder);
  }
  if (!GetJournalNumber(Bytes, at, count) || count > 1000) return false;
  J.Work.assign(static_cast<std::size_t>(count), std::string());
  for (std::string& w : J.Work) {
    if (!GetJournalText(Bytes, at, w)) return false;
    w = PathFromJournal(w, Folder);
  }
  return Bytes.size() == at + JournalEnd.size() && Bytes.compare(at, JournalEnd.size(), JournalEnd) == 0;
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
bool Complete(const Journal& J, const std::string& JournalPath) {
  const std::vector<SwitchFile>& Files = J.Files;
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
  for (const std::string& w : J.Work) ok = RemoveIfThere(w) && ok;
  if (!ok) return true;
  // Should its removal not reach the disk, the next open completes the
  // switch again, which finds nothing left to do.
  RemoveIfThere(JournalPath);
  return true;
}

}  // namespace

std::string SwitchJournalOf(const std::string& Data) { return SideName(Data, SwitchJournalSuffix); }

bool SwitchPrepare(const std::string& Data, const std::vector<SwitchFile>& Files, const std::vector<std::string>& Work) {
  const std::string journal = SwitchJournalOf(Data);
  // Lost in a power failure, it would leave only work files: not synced.
  return WriteJournalFile(journal, JournalBytes({false, Files, Work}, DirectoryOf(journal)), false);
}

void SwitchAbandon(const std::string& Data, const std::vector<SwitchFile>& Files, const std::vector<std::string>& Work) {
  for (const SwitchFile& f : Files) RemoveIfThere(f.New);
  for (const std::string& w : Work) RemoveIfThere(w);
  RemoveIfThere(SwitchJournalOf(Data));
}

bool SwitchFiles(const std::string& Data, const std::vector<SwitchFile>& Files, const std::vector<std::string>& Work) {
  const std::string journal = SwitchJournalOf(Data);
  if (Files.size() == 1 && !Files[0].New.empty() && Work.empty() && !Exists(journal)) {
    const bool moved = Move(Files[0].New, Files[0].Live);
    if (moved) TheFileEnv().SyncDirectory(DirectoryOf(Files[0].Live));
    return moved;
  }
  // The journal says "switch": written whole where there was none (one not
  // whole is no switch), or by one rename over the one that said "prepare".
  const std::string bytes = JournalBytes({true, Files, Work}, DirectoryOf(journal));
  if (!(Exists(journal) ? ReplaceJournalFile(journal, bytes) : WriteJournalFile(journal, bytes))) return false;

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
  if (ok) return Complete({true, Files, Work}, journal);

  bool undone = true;
  while (undone && !done.empty()) {
    undone = Move(done.back().To, done.back().From);
    done.pop_back();
  }
  if (!undone) {
    // The old files cannot all be put back: the new ones, all written and
    // on the disk, go in instead, now or at the next open.
    return Complete({true, Files, Work}, journal);
  }
  // The journal says "switch": the new files are whole. It goes first, so
  // that nothing completes the switch once they begin to go.
  RemoveIfThere(journal);
  TheFileEnv().SyncDirectory(DirectoryOf(journal));
  SwitchAbandon(Data, Files, Work);
  return false;
}

bool SwitchRecover(const std::string& Data) {
  const std::string journal = SwitchJournalOf(Data);
  RemoveIfThere(SideName(journal, JournalNewSuffix));  // a state not put in place
  if (!Exists(journal)) return false;
  std::string bytes;
  Journal j;
  if (!ReadJournalFile(journal, bytes) || !ParseJournal(bytes, DirectoryOf(journal), j)) {
    RemoveIfThere(journal);  // not whole: no file was renamed yet
  } else if (j.Switching) {
    Complete(j, journal);
  } else {
    // Killed while the new files were made: they go, the old ones stand.
    SwitchAbandon(Data, j.Files, j.Work);
  }
  return true;
}
