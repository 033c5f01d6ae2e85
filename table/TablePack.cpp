// The pack: the live records, and the memos they name, are copied into new
// files in the table's directory; the indexes to keep are built from them
// into new files beside theirs; then all of them replace the old ones as one
// (table/TableSwitch.h). Until the switch the old table is untouched; a
// failure or a stop on the way leaves it as it was.
#include <cstring>
#include <vector>

#include "screen/ErrorReport.h"
#include "files/BlockWriter.h"
#include "table/DbfFormat.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/TableDialect.h"
#include "table/PackRecovery.h"
#include "table/StructuralIndex.h"
#include "table/TableSwitch.h"
#include "platform/StopRequest.h"
#include "files/PlatformFile.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr uint32_t DataBufferSize = 4096;
constexpr uint32_t MemoBufferSize = 2048;
constexpr int32_t PackKind = 2;

bool Put(BufferedFile& F, int64_t Position, const void* Source, uint16_t Count) {
  return FileWrite(F, Position, Source, Count) == Count;
}

}  // namespace

bool dBaseFile::TablePack(const std::vector<IndexToBuild>& Indexes) {
  PackNotes.clear();
  if (FileState == 0 || WriteRefused()) return false;
  ReportProgress(-1, PackKind, RecordCount);
  IndexCloseAll();
  auto finish = [this](bool Packed) {
    ReportProgress(0, 0, 0);
    return Packed;
  };
  if (HasMemo && (!MemoFile.IsOpen() || !Memos)) {
    // Without the memo file its memos could not be copied: nothing is packed.
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return finish(false);
  }

  const PackFiles files = PackFilesOf(DataFile.Path, HasMemo ? MemoFile.Path : std::string());
  if (!MayReplace(DataFile.Name, files.Data) || (HasMemo && !MayReplace(MemoFile.Name, files.Memo))) return finish(false);
  BufferedFile newData, newMemo;
  // The table's lock is held, so a file of a new file's name is one an
  // interrupted pack of this table left.
  bool ok = FileCreateFresh(newData, files.DataNew, 1, DataBufferSize);
  // The new DBF is locked before it is renamed into place: no other program
  // can take the table in between.
  TableLock newLock;
  if (ok) newLock.Acquire(files.DataNew);
  if (ok && HasMemo) ok = FileCreateFresh(newMemo, files.MemoNew, Memos->BlockSize(), MemoBufferSize);

  std::vector<uint8_t> header(static_cast<std::size_t>(HeaderLength));
  if (ok) {
    FileRead(DataFile, 0, header.data(), static_cast<uint16_t>(HeaderLength));
    ok = DataFile.LastReadBytes == header.size() && Put(newData, 0, header.data(), static_cast<uint16_t>(HeaderLength));
  }
  const int64_t oldMemoBytes = HasMemo && ok ? FileByteSizeGet(MemoFile) : 0;
  int32_t nextBlock = HasMemo ? Memos->FirstBlock() : 1;
  if (ok && HasMemo) ok = Memos->WriteNewHeader(MemoFile, newMemo, nextBlock);

  int32_t live = 0;
  const int32_t count = RecordCount;
  {
    // The records and memo blocks follow one another in the new files: they
    // go out in large transfers.
    BlockWriter records(newData), memos(newMemo);
    for (int32_t i = 1; i <= count && ok; ++i) {
      RecordGet(i);
      if (!Deleted) {
        ++live;
        if (HasMemo) ok = MemoCopy(memos, nextBlock, oldMemoBytes);
        ok = ok && records.Put(HeaderLength + static_cast<int64_t>(live - 1) * RecordLength, RecordBuffer.data(),
                               static_cast<uint16_t>(RecordLength));
      }
      ReportProgress(2, i, 0);
      ok = ok && !StopRequested();
    }
    const uint8_t marker = Dbf::EndMarker;
    ok = ok && records.Put(HeaderLength + static_cast<int64_t>(live) * RecordLength, &marker, 1);
    ok = records.Flush() && ok;
    ok = memos.Flush() && ok;
  }

  if (ok) {
    uint8_t liveCount[4];
    PutLE32(liveCount, static_cast<uint32_t>(live));
    ok = Put(newData, Dbf::OffsetCount, liveCount, 4);
  }
  if (ok && HasMemo) {
    ok = Memos->WriteNextFree(newMemo, nextBlock) && FileSizeGet(newMemo) == nextBlock;
  }
  if (ok) {
    TheFileEnv().CopyPermissions(DataFile.Handle, newData.Handle);
    if (HasMemo) TheFileEnv().CopyPermissions(MemoFile.Handle, newMemo.Handle);
    ok = FileSync(newData) && (!HasMemo || FileSync(newMemo));
  }

  RecordNumber = 0;
  const bool unchanged = !HasMemo && live == count && count > 0;
  if (!ok || unchanged) {
    // A failure has been reported; the table stays as it was. A table
    // without memos and without deleted records needs no new file; its
    // indexes are built anew all the same, each put in place when complete
    // (the records they describe do not change).
    DiscardNewFile(newData);
    DiscardNewFile(newMemo);
    finish(ok);
    if (!ok) return false;
    FileState = 2;
    for (const IndexToBuild& index : Indexes) {
      IndexOn(index.Name, index.Expression);
      ok = ok && IndexActive;
      IndexCloseAll();
    }
    return ok;
  }
  finish(true);
  if (!PackSwitch(files, newData, newMemo, newLock, Indexes)) return false;
  FileState = 2;
  return true;
}

// Copies the memos named by the record in RecordBuffer to the end of Target
// and renumbers the memo fields. A field names a memo exactly when the memo
// reader takes it to (MemoBlockNumber); blanks and zeros name none; any other
// field is kept, one naming a block outside the memo file blanked (PackNotes). A
// memo is copied as its store reads it (a dBase III memo ends where the
// reader stops: at its first 1Ah, at a 00h or at the end of the old file;
// its copy ends in 1Ah 1Ah, with 00h after).
bool dBaseFile::MemoCopy(BlockWriter& Target, int32_t& NextBlock, int64_t OldBytes) {
  for (int16_t f = 1; f <= FieldCount; ++f) {
    const FieldDescriptor& field = FieldList[static_cast<std::size_t>(f - 1)];
    if (!FieldIsMemo(*this, f)) continue;
    const std::string text = FieldGetN(f);
    const int32_t first = MemoBlockNumber(text);
    const std::string value = TrimLeft(TrimRight(text));
    const std::string where = "record " + std::to_string(RecordNumber) + " field " +
                              FieldNames[static_cast<std::size_t>(f - 1)] + ": ";
    if (first == 0) {
      // Blanks or zero: no memo. Anything else names none either, for the
      // reader as for the pack: it is kept as it is, and told.
      if (value.find_first_not_of('0') != std::string::npos)
        PackNotes.push_back(where + "\"" + value + "\" is no memo block number; kept as it is");
      continue;
    }
    if (static_cast<int64_t>(first) * Memos->BlockSize() >= OldBytes || first < Memos->FirstBlock()) {
      // No memo can be found there: the field is blanked, so that it never
      // names a memo of the new file; told.
      PackNotes.push_back(where + "memo block " + value + " lies outside the memo file; blanked");
      FieldPutN(f, "");
      continue;
    }
    const std::string newText = FieldBytesAreText(*this, f) ? MemoFieldText(NextBlock, field.FieldLength)
                                                            : std::to_string(NextBlock);
    if (newText.empty()) {
      ReportError(Dbf::OutOfRangeCode, Capped("Memo block " + std::to_string(NextBlock) + " does not fit field " +
                                              FieldNames[static_cast<std::size_t>(f - 1)], 80));
      return false;
    }
    FieldPutN(f, newText);
    if (!Memos->Copy(MemoFile, first, Target, NextBlock)) return false;
  }
  return true;
}

// Builds the indexes from the new files, then puts every new file in place
// of the old one and opens the table on them; the table then holds the new
// DBF's lock. After a failure or a stop (reported; every rename undone) the
// old files are opened again and the new ones removed.
bool dBaseFile::PackSwitch(const PackFiles& Files, BufferedFile& NewData, BufferedFile& NewMemo, TableLock& NewLock,
                           const std::vector<IndexToBuild>& Attached) {
  const std::string dataName = FileName, memoName = MemoFile.Name;
  // The structural index kept with the table: every tag built anew from
  // the new records, in a new file that goes in with them.
  std::vector<IndexToBuild> Indexes = Attached;
  if (Structural) Indexes.push_back({Structural->FileName(), ""});
  FileClose(DataFile);
  FileClose(NewData);
  if (HasMemo) {
    FileClose(MemoFile);
    FileClose(NewMemo);
  }
  std::vector<SwitchFile> switched;
  if (HasMemo) switched.push_back({Files.Memo, Files.MemoNew});
  switched.push_back({Files.Data, Files.DataNew});
  std::vector<std::string> work;
  for (const IndexToBuild& index : Indexes) IndexAsideFiles(index.Name, switched, work);
  bool ok = true;
  if (!Indexes.empty()) {
    // The keys are those of the packed records, read from the new files.
    ok = SwitchPrepare(Files.Data, switched, work);
    ReadFilesAs(Files.DataNew, Files.MemoNew);
    for (const IndexToBuild& index : Indexes) {
      SwitchFile file;
      ok = ok && IndexBuildAside(index.Name, index.Expression, file);
    }
    FileClose(DataFile);
    if (HasMemo) FileClose(MemoFile);
    FileState = 0;
  }
  ok = ok && !StopRequested() && SwitchFiles(Files.Data, switched, work);
  if (ok) Lock = std::move(NewLock);
  else SwitchAbandon(Files.Data, switched, work);
  ReadFilesAs(dataName, memoName);
  return ok;
}
