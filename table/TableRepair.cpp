/*
 * Finds which header bytes and file ends of an open table disagree with what its files hold, and
 * rewrites the data and memo files with those places corrected. PlanMends only reads and returns a
 * TableMends; ApplyMends takes it, backs up each file it will change, writes mended copies as work
 * files and hands them to the table switch. Originals are never patched in place. Work and backup
 * files alike go through Finish, which syncs them or removes them. Indexes may be rebuilt from the
 * mended copies, for which the table object is pointed at those copies for a while.
 */
#include "table/TableRepair.h"

#include <algorithm>
#include <vector>

#include "files/PlatformFile.h"
#include "index/IndexFiles.h"
#include "index/NdxBuilder.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/MemoStore.h"
#include "table/PackRecovery.h"
#include "table/TableAgreement.h"
#include "table/TableLock.h"
#include "table/TableSwitch.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t Piece = 1 << 20;

// Bytes From..From+Count of Source to the same place of Target, in pieces.
bool CopyRange(const BufferedFile& Source, const BufferedFile& Target, int64_t From, int64_t Count) {
  // A zero Count gives an empty buffer and the loop never runs, which is success. Otherwise the
  // last piece is the short one: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int64_t>(Count, Piece)));
  for (int64_t at = From; at < From + Count;) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(From + Count - at, Piece));
    if (int code = FileReadDetached(Source, at, buffer.data(), n); code != 0) {
      FileReportFailure(Source, code);
      return false;
    }
    if (int code = FileWriteDetached(Target, at, buffer.data(), n); code != 0) {
      FileReportFailure(Target, code);
      return false;
    }
    at += static_cast<int64_t>(n);
  }
  return true;
}

bool Put(BufferedFile& F, int64_t At, const void* Bytes, std::size_t Count) {
  if (int code = FileWriteDetached(F, At, Bytes, Count); code != 0) {
    FileReportFailure(F, code);
    return false;
  }
  return true;
}

// Source opened for reading by bytes beside the table's own handle.
bool OpenBytes(BufferedFile& F, const std::string& Path) {
  FileAssign(F, Path, 0);
  FileReset(F, 1);
  return F.IsOpen();
}

// The work file ready and on disk, or removed.
bool Finish(BufferedFile& Work, const BufferedFile& Like, bool Ok) {
  // Also called after a failed step, with Ok false, so that the file is closed and removed on
  // every path. It is closed before the removal.
  if (Ok) {
    TheFileEnv().CopyPermissions(Like.Handle, Work.Handle);
    Ok = FileSync(Work);
  }
  if (Work.IsOpen()) FileClose(Work);
  if (!Ok && TheFileEnv().Exists(Work.Path)) TheFileEnv().Remove(Work.Path);
  return Ok;
}

// The mended DBF as Work: the header with its count and terminator, the
// whole records, one 1Ah.
bool WriteData(dBaseFile& T, const TableMends& M, const std::string& Work) {
  BufferedFile source, work;
  if (!OpenBytes(source, T.DataFile.Path)) return false;
  bool ok = FileCreateFresh(work, Work, 1);
  const int64_t records = M.Whole * T.RecordLength;
  const int64_t size = FileByteSizeGet(source);
  // Where the end is mended, only the header and whole records are copied. With a header of 97
  // bytes, records of 20 and 3 whole ones, kept is 157; a source of 165 bytes loses its last 8,
  // the 1Ah goes to offset 157 and the new file has 158 bytes. Without that mend the whole source
  // is copied.
  const int64_t kept = M.End ? T.HeaderLength + records : size;
  ok = ok && CopyRange(source, work, 0, std::min(kept, size));
  // The corrections must follow the copy, which would otherwise put the old bytes back over them.
  if (ok && M.Count) {
    uint8_t count[4];
    PutLE32(count, static_cast<uint32_t>(M.Whole));
    ok = Put(work, Dbf::OffsetCount, count, 4);
  }
  if (ok && M.Terminator) {
    const uint8_t terminator = Dbf::HeaderTerminator;
    ok = Put(work, TerminatorPosition(T), &terminator, 1);
  }
  if (ok && M.End) {
    const uint8_t marker = Dbf::EndMarker;
    ok = Put(work, kept, &marker, 1);
  }
  ok = Finish(work, source, ok);
  FileClose(source);
  return ok;
}

// The mended DBT as Work: the same blocks with the next free block.
bool WriteMemo(dBaseFile& T, const TableMends& M, const std::string& Work) {
  BufferedFile source, work;
  if (!OpenBytes(source, T.MemoFile.Path)) return false;
  bool ok = FileCreateFresh(work, Work, 1);
  // The whole memo file is copied first; only its first four bytes are then overwritten.
  ok = ok && CopyRange(source, work, 0, FileByteSizeGet(source));
  // Bytes 0-3 of the header, in the byte order of the table's memo format.
  uint8_t next[4];
  T.Memos->NextFreeBytes(next, M.NextFreeBlock);
  ok = ok && Put(work, 0, next, 4);
  ok = Finish(work, source, ok);
  FileClose(source);
  return ok;
}

}  // namespace

TableMends PlanMends(dBaseFile& T) {
  TableMends m;
  if (T.Refused || !T.DataFile.IsOpen()) return m;
  const uint32_t count = GetLE32(T.HeaderImage + Dbf::OffsetCount);
  const RecordsHeld held = RecordsInFile(T.DataFile, T.HeaderLength, T.RecordLength, count);
  m.Whole = held.Whole;
  // The header's count has 32 bits. A larger number of whole records could not be stored there, so
  // no count mend is planned for it.
  if (held.Whole != count && held.Whole <= UINT32_MAX) {
    m.Count = true;
    m.Lines.push_back("record count " + std::to_string(count) + " set to the " + std::to_string(held.Whole) +
                      " whole records the file holds");
  }
  if (held.After > 0 && !held.Marker) {
    m.End = true;
    m.Lines.push_back(std::to_string(held.After) + (held.After == 1 ? " byte" : " bytes") +
                      " after the last whole record replaced by one 1Ah (kept in the backup)");
  }
  const int64_t terminator = TerminatorPosition(T);
  uint8_t byte = 0;
  // The terminator must lie inside the header; at HeaderLength or beyond, writing it would
  // overwrite record data.
  if (terminator < T.HeaderLength) {
    FileRead(T.DataFile, terminator, &byte, 1);
    if (byte != Dbf::HeaderTerminator) {
      m.Terminator = true;
      m.Lines.push_back("0Dh written after the field descriptors");
    }
  }
  if (T.HasMemo && T.MemoFile.IsOpen()) {
    const int64_t next = MemoNextFree(T);
    // Without a memo store blocks is 0, and the test below then plans nothing.
    const int32_t blocks = T.Memos ? T.Memos->EndBlock(T.MemoFile) : 0;
    // The next free block is only ever raised: 5 with an end block of 9 becomes 9, while 12 stays
    // 12. Too low a number would let a new memo be written over used blocks.
    if (next >= 0 && next < blocks) {
      m.NextFree = true;
      m.NextFreeBlock = blocks;
      m.Lines.push_back("memo file: next free block " + std::to_string(next) + " set to " + std::to_string(blocks));
    }
  }
  return m;
}

namespace {

// Path copied to Copy, made by Create (which assigns the copy its name).
template <class Create>
bool CopyInto(const std::string& Path, Create&& Make) {
  BufferedFile source, copy;
  if (!OpenBytes(source, Path)) return false;
  bool ok = Make(copy);
  ok = ok && CopyRange(source, copy, 0, FileByteSizeGet(source));
  ok = Finish(copy, source, ok);
  FileClose(source);
  return ok;
}

}  // namespace

std::string BackupCopy(const std::string& Path, const std::string& Suffix) {
  std::string name = SideName(Path, Suffix);
  // Earlier backups are kept: if the plain name and "-2" are taken, the copy gets "-3".
  for (int n = 2; TheFileEnv().Exists(name); ++n) name = SideName(Path, Suffix + "-" + std::to_string(n));
  const bool copied = CopyInto(Path, [&name](BufferedFile& Copy) {
    FileAssign(Copy, name, 0);
    return FileCreateNew(Copy, 1);
  });
  return copied ? name : std::string();
}

bool CopyBeside(const std::string& Path, const std::string& Copy) {
  return CopyInto(Path, [&Copy](BufferedFile& F) { return FileCreateFresh(F, Copy, 1); });
}

bool ApplyMends(dBaseFile& T, const TableMends& M, std::vector<std::string>& Backups, MendIndexes* Indexes) {
  // With nothing to mend this succeeds at once, and the wanted indexes are not built either.
  if (!M.Data() && !M.Memo()) return true;
  const PackFiles files = PackFilesOf(T.DataFile.Path, M.Memo() ? T.MemoFile.Path : std::string());
  const std::vector<const std::string*> changed = {M.Data() ? &files.Data : nullptr, M.Memo() ? &files.Memo : nullptr};
  // The renames would replace files this program may not write (a folder
  // allows them): refused, as the pack refuses, before anything is written.
  for (const std::string* path : changed)
    if (path != nullptr && !TheFileEnv().Writable(*path)) {
      ReportError(DosError::AccessDenied, Capped(*path, 64));
      return false;
    }
  // Every backup is complete before the first work file is written. The names stay in Backups even
  // if a later step fails.
  for (const std::string* path : changed) {
    if (path == nullptr) continue;
    const std::string copy = BackupCopy(*path);
    if (copy.empty()) return false;
    Backups.push_back(copy);
  }
  if (M.Data() && !WriteData(T, M, files.DataNew)) return false;
  if (M.Memo() && !WriteMemo(T, M, files.MemoNew)) {
    // WriteMemo removes only its own work file, so the finished data file has to be removed here.
    if (M.Data()) TheFileEnv().Remove(files.DataNew);
    return false;
  }
  std::vector<SwitchFile> switched;
  if (M.Memo()) switched.push_back({files.Memo, files.MemoNew});
  if (M.Data()) switched.push_back({files.Data, files.DataNew});
  std::vector<std::string> work;
  bool ok = true;
  if (Indexes && !Indexes->Wanted.empty()) {
    // The indexes are built from the mended files, which the table object
    // reads for it, and go in with them; none is built while the mended
    // table would still be read-only (the caller says so).
    const std::string dataName = T.FileName, memoName = T.MemoFile.Name;
    // planned names every index that might be built, for SwitchPrepare to have before any is
    // begun; switched gets only those really built.
    std::vector<SwitchFile> planned = switched;
    for (const IndexToBuild& index : Indexes->Wanted) dBaseFile::IndexAsideFiles(index.Name, planned, work);
    ok = SwitchPrepare(files.Data, planned, work);
    // A file that is not mended is read under its old name.
    T.ReadFilesAs(M.Data() ? files.DataNew : dataName, M.Memo() ? files.MemoNew : memoName);
    for (const IndexToBuild& index : Indexes->Wanted) {
      // A read-only table ends the loop with ok still true: the mended files go in without the
      // remaining indexes.
      if (!ok || T.ReadOnly) break;
      const std::string copy = BackupCopy(ResolveExisting(IndexFileOf(index.Name)));
      SwitchFile file;
      ok = !copy.empty() && T.IndexBuildAside(index.Name, index.Expression, file);
      // The copy is listed even when the build after it failed, so that the clean-up below finds
      // and removes it.
      if (!copy.empty()) Indexes->Backups.push_back(copy);
      if (!ok) break;
      switched.push_back(file);
      Indexes->Built.push_back(index.Name);
    }
    // The table is closed on the work files and gets its own names back before the switch renames
    // those files. It is left closed, with FileState 0.
    T.IndexCloseAll();
    FileClose(T.DataFile);
    if (T.MemoFile.IsOpen()) FileClose(T.MemoFile);
    T.FileName = dataName;
    T.MemoFile.Name = memoName;
    T.FileState = 0;
  }
  // The mended DBF is locked before it goes in place, as the pack's is.
  TableLock lock;
  if (M.Data()) lock.Acquire(files.DataNew);
  ok = ok && SwitchFiles(files.Data, switched, work);
  // When only the memo file changed, the DBF stays the same file and T keeps the lock it has.
  if (ok && M.Data()) T.Lock = std::move(lock);
  if (!ok) {
    SwitchAbandon(files.Data, switched, work);
    // After a failure no index was replaced, so its copies are removed and both lists emptied,
    // keeping Built and Backups in step.
    if (Indexes) {
      for (const std::string& copy : Indexes->Backups) TheFileEnv().Remove(copy);
      Indexes->Backups.clear();
      Indexes->Built.clear();
    }
  }
  // Done after success and failure alike, so that the renames or removals in the directory reach
  // the disk.
  TheFileEnv().SyncDirectory(DirectoryOf(files.Data));
  return ok;
}
