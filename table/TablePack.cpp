// The pack: the live records, and the memos they name, are copied into new
// files in the table's directory, which then replace the old ones by renames
// (see PackRecovery.h for the order). Until the first rename the old table is
// untouched; a failure on the way leaves it as it was.
#include <cstring>
#include <vector>

#include "screen/ErrorReport.h"
#include "files/BlockWriter.h"
#include "table/DbfFormat.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/TableDialect.h"
#include "table/PackRecovery.h"
#include "files/PlatformFile.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr uint32_t DataBufferSize = 4096;
constexpr uint32_t MemoBufferSize = 2048;
constexpr int32_t PackKind = 2;
constexpr int16_t NotNumericCode = 620;

bool Put(BufferedFile& F, int64_t Position, const void* Source, uint16_t Count) {
  return FileWrite(F, Position, Source, Count) == Count;
}

}  // namespace

void dBaseFile::TablePack() {
  if (FileState == 0 || WriteRefused()) return;
  ReportProgress(-1, PackKind, RecordCount);
  IndexCloseAll();
  auto finish = [this] { ReportProgress(0, 0, 0); };
  if (HasMemo && (!MemoFile.IsOpen() || !Memos)) {
    // Without the memo file its memos could not be copied: nothing is packed.
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return finish();
  }

  const PackFiles files = PackFilesOf(DataFile.Path, HasMemo ? MemoFile.Path : std::string());
  if (!MayReplace(DataFile.Name, files.Data) || (HasMemo && !MayReplace(MemoFile.Name, files.Memo))) return finish();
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
    // without memos and without deleted records needs no new file.
    DiscardNewFile(newData);
    DiscardNewFile(newMemo);
    if (ok) FileState = 2;
    return finish();
  }
  if (PackSwitch(files, newData, newMemo, newLock)) {
    RecordCount = live;
    PutLE32(HeaderImage + Dbf::OffsetCount, static_cast<uint32_t>(live));
    FileState = 2;
  }
  finish();
}

// Copies the memos named by the record in RecordBuffer to the end of Target
// and renumbers the memo fields. A field names a memo exactly when the memo
// reader takes it to (MemoBlockNumber); any other field is kept as it is. A
// memo is copied as its store reads it (a dBase III memo ends where the
// reader stops: at its first 1Ah, at a 00h or at the end of the old file;
// its copy ends in 1Ah 1Ah, with 00h after).
bool dBaseFile::MemoCopy(BlockWriter& Target, int32_t& NextBlock, int64_t OldBytes) {
  for (int16_t f = 1; f <= FieldCount; ++f) {
    const FieldDescriptor& field = FieldList[static_cast<std::size_t>(f - 1)];
    if (!FieldIsMemo(*this, f)) continue;
    const std::string text = FieldGetN(f);
    const int32_t first = MemoBlockNumber(text);
    if (first == 0) {
      // Blanks or zero: no memo. Anything else names none either, for the
      // reader as for the pack; it is reported and kept as it is.
      const std::string value = TrimLeft(TrimRight(text));
      if (value.find_first_not_of('0') != std::string::npos)
        ReportError(NotNumericCode, Capped("Not a valid memo block number in TablePack - " + value));
      continue;
    }
    if (static_cast<int64_t>(first) * Memos->BlockSize() >= OldBytes || first < Memos->FirstBlock()) {
      // No memo can be found there: the field is cleared so that it never
      // names a memo of the new file.
      ReportError(Dbf::OutOfRangeCode, Capped("Memo block " + TrimLeft(TrimRight(text)) +
                                              " Out of Range for File " + MemoFile.Name, 80));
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

// Puts the new files in place of the old ones and opens them; the table
// then holds the new DBF's lock. After a failure (reported, and every rename
// undone) the old files are opened again and the new ones removed.
bool dBaseFile::PackSwitch(const PackFiles& Files, BufferedFile& NewData, BufferedFile& NewMemo, TableLock& NewLock) {
  FileClose(DataFile);
  FileClose(NewData);
  if (HasMemo) {
    FileClose(MemoFile);
    FileClose(NewMemo);
  }
  const bool switched = PackReplace(Files);
  if (switched) {
    Lock = std::move(NewLock);
  } else {
    for (const std::string* path : {&Files.DataNew, &Files.MemoNew})
      if (!path->empty() && TheFileEnv().Exists(*path)) TheFileEnv().Remove(*path);
  }
  TheFileEnv().SyncDirectory(DirectoryOf(Files.Data));
  FileAssign(DataFile, FileName, DataBufferSize);
  FileReset(DataFile, 1);
  if (HasMemo) {
    FileAssign(MemoFile, MemoFile.Name, MemoBufferSize);
    Memos->Open(MemoFile);
  }
  return switched;
}
