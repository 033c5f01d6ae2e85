/*
 * Saves what an append will overwrite in a table's files and puts it back when the append has to
 * go. Begin fills an UndoPlan from the open table and writes it to the undo file, Settle closes
 * the indexes and lists the changed files, and Commit or Undo ends the run. The state stored in
 * the undo file decides what AppendUndoRecover does at the next open, so each state may be written
 * only once the work it vouches for is done. Commit and Undo use the plan without a check and need
 * a Begin that succeeded.
 */
#include "table/AppendUndo.h"

#include <set>

#include "files/PlatformFile.h"
#include "index/TableIndex.h"
#include "screen/ErrorReport.h"
#include "table/JournalFile.h"
#include "table/MemoStore.h"
#include "table/TableRepair.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace append_undo {

// The old state of one file: Head goes back to offset 0, Tail to TailAt, and Size is the length
// the file is cut to.
struct Kept {
  std::string Path;
  int64_t Size = 0;
  int64_t TailAt = 0;  // where Tail goes back
  std::string Head, Tail;
};

// Made: the copies of the indexes are being made (nothing is appended
// yet). Ready: the append may have begun. Done: the append stands; the
// copies are to go.
enum class UndoState { Made, Ready, Done };
// Indexed by the value of UndoState, so the order must follow the enum. The words are stored in
// undo files and compared again by ParsePlan.
const char* const StateNames[] = {"made", "ready", "done"};

struct UndoPlan {
  UndoState State = UndoState::Made;
  Kept Data, Memo;  // Memo.Path empty without a memo file
  std::vector<std::pair<std::string, std::string>> Indexes;  // index file, its copy
};

}  // namespace append_undo

using append_undo::Kept;
using append_undo::UndoPlan;
using append_undo::UndoState;
using append_undo::StateNames;

namespace {

constexpr std::size_t ReportedNameLength = 64;
constexpr int64_t HeadBytes = 32;
constexpr int64_t MemoHeadBytes = 512;
const std::string UndoMagic = "rovana append undo 1\n";
const std::string UndoEnd = "end\n";

void Report(int Code, const std::string& Path) {
  ReportError(static_cast<int16_t>(Code), Capped(Path, ReportedNameLength));
}

std::string UndoFileOf(const std::string& Data) { return SideName(Data, AppendUndoSuffix); }

// Count bytes at At of the file at Path, fewer at its end.
bool ReadBytes(const std::string& Path, int64_t At, int64_t Count, std::string& Out, int64_t& Size) {
  FileEnv& env = TheFileEnv();
  int handle = -1;
  int code = env.Open(Path, OpenKind::Existing, handle);
  if (code == 0) code = env.Size(handle, Size);
  std::size_t done = 0;
  if (code == 0) {
    // A start past the end gives no bytes and no failure. Size is the length of the whole file,
    // whatever part was asked for.
    const int64_t n = std::max<int64_t>(0, std::min(Count, Size - At));
    Out.assign(static_cast<std::size_t>(n), '\0');
    if (n > 0) code = env.Read(handle, At, Out.data(), Out.size(), done);
    // A short read counts as a fault, since an incomplete Head or Tail could not restore the file.
    if (code == 0 && done != Out.size()) code = DosError::ReadFault;
  }
  if (handle >= 0) env.Close(handle);
  if (code != 0) Report(code, Path);
  return code == 0;
}

// The order of the items is the file format: ParsePlan reads them back in the same order and with
// the same folder for the paths.
std::string PlanBytes(const UndoPlan& P, const std::string& Folder) {
  std::string bytes = UndoMagic;
  PutJournalText(bytes, StateNames[static_cast<int>(P.State)]);
  for (const Kept* k : {&P.Data, &P.Memo}) {
    PutJournalText(bytes, JournalPathOf(k->Path, Folder));
    PutJournalText(bytes, std::to_string(k->Size));
    PutJournalText(bytes, std::to_string(k->TailAt));
    PutJournalText(bytes, k->Head);
    PutJournalText(bytes, k->Tail);
  }
  PutJournalText(bytes, std::to_string(P.Indexes.size()));
  for (const auto& [index, copy] : P.Indexes) {
    PutJournalText(bytes, JournalPathOf(index, Folder));
    PutJournalText(bytes, JournalPathOf(copy, Folder));
  }
  return bytes + UndoEnd;
}

// On false P may be partly filled, so the caller must not act on it.
bool ParsePlan(const std::string& Bytes, const std::string& Folder, UndoPlan& P) {
  if (Bytes.compare(0, UndoMagic.size(), UndoMagic) != 0) return false;
  std::size_t at = UndoMagic.size();
  std::string state;
  if (!GetJournalText(Bytes, at, state)) return false;
  if (state == StateNames[0]) P.State = UndoState::Made;
  else if (state == StateNames[1]) P.State = UndoState::Ready;
  else if (state == StateNames[2]) P.State = UndoState::Done;
  else return false;
  for (Kept* k : {&P.Data, &P.Memo}) {
    if (!GetJournalText(Bytes, at, k->Path) || !GetJournalNumber(Bytes, at, k->Size) ||
        !GetJournalNumber(Bytes, at, k->TailAt) || !GetJournalText(Bytes, at, k->Head) ||
        !GetJournalText(Bytes, at, k->Tail))
      return false;
    k->Path = PathFromJournal(k->Path, Folder);
  }
  int64_t count = 0;
  if (!GetJournalNumber(Bytes, at, count) || count > MaxIndexes) return false;
  for (int64_t i = 0; i < count; ++i) {
    std::string index, copy;
    if (!GetJournalText(Bytes, at, index) || !GetJournalText(Bytes, at, copy)) return false;
    P.Indexes.emplace_back(PathFromJournal(index, Folder), PathFromJournal(copy, Folder));
  }
  // The end mark has to be the very last bytes: a file cut short or with anything behind the mark
  // is refused.
  return !P.Data.Path.empty() && Bytes.size() == at + UndoEnd.size() &&
         Bytes.compare(at, UndoEnd.size(), UndoEnd) == 0;
}

// The kept bytes written back and the file cut to its old size.
bool PutBack(const Kept& K) {
  if (K.Path.empty()) return true;
  FileEnv& env = TheFileEnv();
  int handle = -1;
  int code = env.Open(K.Path, OpenKind::Existing, handle);
  std::size_t done = 0;
  if (code == 0 && !K.Head.empty()) code = env.Write(handle, 0, K.Head.data(), K.Head.size(), done);
  if (code == 0 && !K.Tail.empty()) code = env.Write(handle, K.TailAt, K.Tail.data(), K.Tail.size(), done);
  // Cut after the writes, so that whatever the append added past the old size is dropped, for
  // example a file of 598 bytes grown to 1098 is 598 again.
  if (code == 0) code = env.Truncate(handle, K.Size);
  if (code == 0) code = env.Sync(handle);
  if (handle >= 0) {
    const int closed = env.Close(handle);
    // A failed close counts too, but does not replace an earlier error code.
    if (code == 0) code = closed;
  }
  if (code != 0) Report(code, K.Path);
  return code == 0;
}

// Stops at the first failure and leaves the undo file, so that the whole sequence can be run again
// from the start.
bool TakeBack(const UndoPlan& P, const std::string& UndoFile) {
  bool ok = PutBack(P.Data) && PutBack(P.Memo);
  std::set<std::string> folders = {DirectoryOf(UndoFile)};
  for (const auto& [index, copy] : P.Indexes) {
    if (!ok) break;
    folders.insert(DirectoryOf(index));
    if (!TheFileEnv().Exists(copy)) continue;  // put back already
    if (const int code = TheFileEnv().Rename(copy, index); code != 0) {
      Report(code, copy);
      ok = false;
    }
  }
  if (!ok) return false;
  // The renames must be on disk before the undo file goes; otherwise a crash could leave changed
  // indexes with nothing to tell of it.
  for (const std::string& folder : folders) TheFileEnv().SyncDirectory(folder);
  if (!RemoveFileIfThere(UndoFile)) return false;
  TheFileEnv().SyncDirectory(DirectoryOf(UndoFile));
  return true;
}

// What an undo file in its state asks for: the append taken back (Ready),
// or only the copies and the undo file removed (Made, Done).
bool CarryOut(const UndoPlan& P, const std::string& UndoFile) {
  if (P.State == UndoState::Ready) return TakeBack(P, UndoFile);
  bool ok = true;
  // The removal stands before "&& ok" so that the remaining copies are still tried after one
  // fails. The undo file stays while a copy is left, because it holds the copies' names.
  for (const auto& [index, copy] : P.Indexes) ok = RemoveFileIfThere(copy) && ok;
  return ok && RemoveFileIfThere(UndoFile);
}

bool SyncFile(const std::string& Path) {
  FileEnv& env = TheFileEnv();
  int handle = -1;
  int code = env.Open(Path, OpenKind::Existing, handle);
  // Syncing through a fresh handle is enough, as a sync covers the file's data whichever handle
  // wrote it. Settle has closed the index files by then.
  if (code == 0) code = env.Sync(handle);
  if (handle >= 0) env.Close(handle);
  if (code != 0) Report(code, Path);
  return code == 0;
}

}  // namespace

struct UndoPlanHolder {
  UndoPlan Plan;
};

bool AppendUndo::Begin(dBaseFile& T) {
  plan_ = std::make_shared<UndoPlanHolder>();
  UndoPlan& plan = plan_->Plan;
  const std::string data = FollowLinks(T.DataFile.Path);
  plan.Data.Path = data;
  // Place of the first appended record: with a header of 97 bytes and 10 records of 50 it is 97 +
  // 500 = 597, so in a file of 598 bytes the tail is the one end marker. The cast comes before the
  // product to keep it in 64 bits.
  plan.Data.TailAt = T.HeaderLength + static_cast<int64_t>(T.RecordCount) * T.RecordLength;
  if (!ReadBytes(data, 0, HeadBytes, plan.Data.Head, plan.Data.Size) ||
      !ReadBytes(data, plan.Data.TailAt, INT32_MAX, plan.Data.Tail, plan.Data.Size))
    return false;
  if (T.HasMemo && T.MemoFile.IsOpen()) {
    plan.Memo.Path = FollowLinks(T.MemoFile.Path);
    if (!ReadBytes(plan.Memo.Path, 0, MemoHeadBytes, plan.Memo.Head, plan.Memo.Size)) return false;
    // Nothing is kept from the memo file's end, so Tail stays empty and cutting to Size is all its
    // end needs.
    plan.Memo.TailAt = plan.Memo.Size;
  }
  for (const auto& slot : T.IndexList) {
    if (!slot) break;
    const std::string index = FollowLinks(slot->FilePath());
    plan.Indexes.emplace_back(index, SideName(index, AppendUndoSuffix));
  }
  if (T.Structural) {
    const std::string index = FollowLinks(T.Structural->FilePath());
    plan.Indexes.emplace_back(index, SideName(index, AppendUndoSuffix));
  }
  // The copies are named first, so that whatever stops their making, the
  // next open removes them; then the undo file says they are whole.
  undoFile_ = UndoFileOf(data);
  const std::string folder = DirectoryOf(undoFile_);
  bool ok = WriteJournalFile(undoFile_, PlanBytes(plan, folder));
  if (!ok) return false;
  for (const auto& [index, copy] : plan.Indexes) ok = ok && CopyBeside(index, copy);
  plan.State = UndoState::Ready;
  ok = ok && ReplaceJournalFile(undoFile_, PlanBytes(plan, folder));
  if (!ok) {
    // Back to Made, so that CarryOut removes the copies and the undo file instead of renaming
    // copies that may be incomplete over the indexes.
    plan.State = UndoState::Made;
    CarryOut(plan, undoFile_);
    undoFile_.clear();
  }
  return ok;
}

void AppendUndo::Settle(dBaseFile& T) {
  if (T.FileState == 2) T.HeaderWrite();
  T.FileState = 1;
  // The paths are taken before the indexes are closed, while the table still holds them; Commit
  // syncs this list.
  files_ = {FollowLinks(T.DataFile.Path)};
  if (T.HasMemo && T.MemoFile.IsOpen()) files_.push_back(FollowLinks(T.MemoFile.Path));
  for (const auto& slot : T.IndexList)
    if (slot) files_.push_back(FollowLinks(slot->FilePath()));
  T.IndexCloseAll();
  if (T.Structural) {
    files_.push_back(FollowLinks(T.Structural->FilePath()));
    T.Structural->Close();
    T.Structural.reset();
  }
}

bool AppendUndo::Commit() {
  bool ok = true;
  for (const std::string& file : files_) ok = ok && SyncFile(file);
  UndoPlan& plan = plan_->Plan;
  // Done is written only after the syncs. Written earlier, a crash could discard the undo data
  // while appended bytes were not yet on disk.
  plan.State = UndoState::Done;
  if (!ok || !ReplaceJournalFile(undoFile_, PlanBytes(plan, DirectoryOf(undoFile_)))) {
    plan.State = UndoState::Ready;
    return false;
  }
  // The result is not needed: the append stands already, and copies left behind are removed by
  // AppendUndoRecover because the state is Done.
  CarryOut(plan, undoFile_);
  return true;
}

// The table's own handles are closed first, since TakeBack opens the files by path and renames
// copies over the indexes.
bool AppendUndo::Undo(dBaseFile& T) {
  // Nothing more goes to the files from the table object: its header is
  // not written at the close.
  T.IndexCloseAll();
  T.FileState = 1;
  FileClose(T.DataFile);
  if (T.MemoFile.IsOpen()) FileClose(T.MemoFile);
  return TakeBack(plan_->Plan, undoFile_);
}

// Data must be the path with links followed, as Begin derives the undo file's name from that path.
void AppendUndoRecover(const std::string& Data) {
  const std::string undo = UndoFileOf(Data);
  if (!TheFileEnv().Exists(undo) && !TheFileEnv().Exists(SideName(undo, JournalNewSuffix))) return;
  std::string bytes;
  UndoPlan plan;
  // A leftover under the new suffix is dropped unread; only the undo file proper says what to do.
  RemoveFileIfThere(SideName(undo, JournalNewSuffix));
  if (ReadJournalFile(undo, bytes) && ParsePlan(bytes, DirectoryOf(undo), plan)) {
    CarryOut(plan, undo);
  } else {
    RemoveFileIfThere(undo);  // not whole: nothing was appended yet
  }
}
