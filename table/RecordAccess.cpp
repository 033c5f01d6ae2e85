// Records and navigation: reading by number or by navigation code (through
// the master index when one is active), writing and appending, deletion
// marks, new records, and the table's key hook (F9, F10, F2).
#include <algorithm>
#include <vector>

#include "platform/Keyboard.h"
#include "index/TableIndex.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/StructuralIndex.h"
#include "table/TableDialect.h"
#include "files/PlatformFile.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Strings.h"

namespace {
using Dbf::OutOfRangeCode;
constexpr int16_t CandidateCode = DosError::AccessDenied;  // a key a candidate tag holds already: not written
}  // namespace

void dBaseFile::RecordGet(int32_t N) {
  if (RecordCount == 0) {
    AtEnd = true;
    return;
  }
  AtEnd = false;
  int64_t target = N;
  TableIndex* master = Master();
  const bool navigation = N >= BottomRecord && N <= NextRecord;
  if (master) {
    if (navigation) {
      target = IndexRecordIn(*master, master->Skip(N), N);
      AtEnd = master->AtBoundary;
      if (AtEnd) return;
    } else if (N >= 1 && N <= RecordCount) {
      // A record a tag or a kept file does not hold (its FOR condition, a
      // unique index's later record of a value) is read all the same.
      if (OrderTag >= 0) Structural->GotoRecord(*this, OrderTag, N);
      else if (!IndexGotoRecord(*master, N) && !KeptOf(*master)) return;
    }
  } else if (navigation) {
    switch (N) {
      case NextRecord:
        target = static_cast<int64_t>(RecordNumber) + 1;
        if (target > RecordCount) {
          AtEnd = true;
          return;
        }
        break;
      case PrevRecord:
        target = std::max<int64_t>(static_cast<int64_t>(RecordNumber) - 1, 1);
        break;
      case TopRecord:
        target = 1;
        break;
      default:
        target = RecordCount;
        break;
    }
  }
  if (target >= 1 && target <= RecordCount) {
    const int64_t at = HeaderLength + (target - 1) * RecordLength;
    const auto length = static_cast<uint16_t>(RecordLength);
    if (!FileReadHeld(DataFile, at, RecordBuffer.data(), length)) FileRead(DataFile, at, RecordBuffer.data(), length);
    RecordNumber = static_cast<int32_t>(target);
    Deleted = RecordBuffer[0] == Dbf::DeletedFlag;
  } else {
    ReportError(OutOfRangeCode,
                Capped("Record " + std::to_string(target) + " Out of Range for File " + FileName, 80));
  }
}

const uint8_t* dBaseFile::RecordsInPlace(int32_t N, int32_t& Count) {
  Count = 0;
  if (N < 1 || N > RecordCount) return nullptr;
  const int64_t at = HeaderLength + static_cast<int64_t>(N - 1) * RecordLength;
  const uint8_t* held = FileHeldAt(DataFile, at, RecordLength);
  if (held == nullptr) {
    // A fill of the buffer (growing for a file read in order) brings it in;
    // the copy goes to a scratch record, not to the current one.
    std::vector<uint8_t> scratch(RecordBuffer.size());
    FileRead(DataFile, at, scratch.data(), static_cast<uint16_t>(RecordLength));
    held = FileHeldAt(DataFile, at, RecordLength);
    if (held == nullptr) {
      RecordBuffer = std::move(scratch);
      RecordNumber = N;
      Deleted = RecordBuffer[0] == Dbf::DeletedFlag;
      Count = 1;
      return RecordBuffer.data();
    }
  }
  const int64_t room = DataFile.BufferStart + DataFile.BufferValid - at;
  Count = static_cast<int32_t>(std::min<int64_t>(room / RecordLength, static_cast<int64_t>(RecordCount) - N + 1));
  return held;
}

// Appends RecordBuffer as record RecordCount + 1. The record and the end
// marker go out in one write, then the new count goes into the header at
// once, so that the files on disk always form a valid table: a crash before
// the count is written leaves the old table, after it the new one.
bool dBaseFile::AppendRecord() {
  if (RecordCount == INT32_MAX) {
    ReportError(OutOfRangeCode, Capped("Record " + std::to_string(RecordCount) + " Out of Range for File " + FileName, 80));
    return false;
  }
  // The counters move on first: a crash after it leaves a value unused,
  // never one given twice.
  if (!AssignAutoIncrement(*this)) return false;
  const int64_t at = HeaderLength + static_cast<int64_t>(RecordCount) * RecordLength;
  std::vector<uint8_t> bytes(RecordBuffer);
  bytes.push_back(Dbf::EndMarker);
  const auto length = static_cast<uint16_t>(bytes.size());
  // What the write covers of the file (the end marker, and whatever else
  // followed the last record), so that a failed append can put it back.
  const int64_t oldSize = FileByteSizeGet(DataFile);
  std::vector<uint8_t> covered(static_cast<std::size_t>(std::clamp<int64_t>(oldSize - at, 0, length)));
  if (!covered.empty()) {
    FileRead(DataFile, at, covered.data(), static_cast<uint16_t>(covered.size()));
    covered.resize(std::min<std::size_t>(covered.size(), DataFile.LastReadBytes));
  }
  if (FileWrite(DataFile, at, bytes.data(), length) < length) {
    // Nothing was added: the file is put back exactly as it was, the bytes
    // a partial write left beyond its old end cut off.
    if (!covered.empty()) FileWrite(DataFile, at, covered.data(), static_cast<uint16_t>(covered.size()));
    if (FileByteSizeGet(DataFile) > oldSize) FileTruncateAt(DataFile, oldSize);
    return false;
  }
  ++RecordCount;
  PutLE32(HeaderImage + Dbf::OffsetCount, static_cast<uint32_t>(RecordCount));
  FileWrite(DataFile, Dbf::OffsetCount, HeaderImage + Dbf::OffsetCount, 4);
  return true;
}

void dBaseFile::RecordPut(int32_t N) {
  if (FileState == 0) {
    ReportError(DosError::FileNotOpen, Capped(FileName, 64));
    return;
  }
  // Whether record N as the file holds it differs from the record in hand
  // (a new record always does).
  const auto differs = [&] {
    if (N < 1 || N > RecordCount) return true;
    std::vector<uint8_t> stored(RecordBuffer.size());
    const auto length = static_cast<uint16_t>(RecordLength);
    FileRead(DataFile, HeaderLength + static_cast<int64_t>(N - 1) * RecordLength, stored.data(), length);
    return DataFile.LastReadBytes < length || stored != RecordBuffer;
  };
  if (ReadOnly) {
    // A record walked over unchanged needs no write and says nothing; a
    // change or a new record is refused with the reason, and the record is
    // shown again as the file holds it.
    if (differs()) {
      WriteRefused();
      if (RecordNumber > 0) RecordGet(RecordNumber);
    }
    return;
  }
  // A record stored as the file holds it is not written again (a walk that
  // changes nothing leaves the file, its time and the header's date alone),
  // unless an index lacks its entry, which the write gives it.
  if (!differs()) {
    bool entered = true;
    for (auto& slot : IndexList) {
      if (!IndexActive || !slot) break;
      if (!KeptOf(*slot)) entered = IndexGotoRecord(*slot, N) && entered;
    }
    if (entered) {
      RecordNumber = N;
      return;
    }
  }
  // A candidate tag refuses a second record of a key it holds: nothing is
  // written, the record is shown again as the file holds it.
  if (Structural) {
    if (const std::string refusal = Structural->Refusal(*this, N); !refusal.empty()) {
      ReportError(CandidateCode, Capped(refusal));
      if (RecordNumber > 0) RecordGet(RecordNumber);
      return;
    }
    Structural->BeforeWrite(*this, N);
  }
  if (IndexActive && !KeptFiles.empty()) {
    std::vector<uint8_t> stored;
    const bool existing = N >= 1 && N <= RecordCount && StoredRecord(*this, N, stored);
    for (KeptIndex& kept : KeptFiles) kept.BeforeWrite(*this, N, existing ? stored.data() : nullptr);
  }
  const int32_t given = N;
  if (N > RecordCount || N < 1) {
    if (!AppendRecord()) return;
    N = RecordCount;
  } else {
    // Each index onto the record's entry while its old key is still on disk.
    for (auto& slot : IndexList) {
      if (!IndexActive || !slot) break;
      if (!KeptOf(*slot)) IndexGotoRecord(*slot, N);
    }
    FileWrite(DataFile, HeaderLength + static_cast<int64_t>(N - 1) * RecordLength, RecordBuffer.data(),
              static_cast<uint16_t>(RecordLength));
  }
  RecordNumber = N;
  FileState = 2;
  UpdateIndexes(N, given);
  if (Structural) Structural->AfterWrite(*this, N);
}

TableIndex* dBaseFile::Master() const {
  if (!IndexActive) return nullptr;
  if (OrderTag >= 0 && Structural && static_cast<std::size_t>(OrderTag) < Structural->Tags().size())
    return Structural->Tags()[static_cast<std::size_t>(OrderTag)].Index;
  return IndexList[0].get();
}

std::string dBaseFile::OrderTagName() const {
  if (!IndexActive || OrderTag < 0 || !Structural || static_cast<std::size_t>(OrderTag) >= Structural->Tags().size())
    return {};
  return Structural->Tags()[static_cast<std::size_t>(OrderTag)].Info.Name;
}

bool dBaseFile::OrderByTag(const std::string& Name) {
  const int number = Structural ? Structural->TagNumber(Name) : -1;
  if (number < 0) return false;
  IndexCloseAll();
  OrderTag = number;
  IndexActive = true;
  return true;
}

void dBaseFile::FieldWriteThrough(int16_t N) {
  const int32_t number = RecordNumber;
  if (number < 1 || number > RecordCount || N < 1 || N > FieldCount || FileState == 0) return;
  const auto length = static_cast<uint16_t>(RecordLength);
  const int64_t at = HeaderLength + static_cast<int64_t>(number - 1) * RecordLength;
  std::vector<uint8_t> stored(RecordBuffer.size());
  if (!FileReadHeld(DataFile, at, stored.data(), length)) {
    FileRead(DataFile, at, stored.data(), length);
    if (DataFile.LastReadBytes < length) return;  // reported by the file layer; nothing is written
  }
  const FieldPlace place = PlaceOf(N);
  std::copy_n(RecordBuffer.begin() + static_cast<std::ptrdiff_t>(place.From), place.Length,
              stored.begin() + static_cast<std::ptrdiff_t>(place.From));
  // Written as any record is, so that every index follows it; then the
  // record in hand is back with all its changes.
  std::swap(stored, RecordBuffer);
  RecordPut(number);
  std::swap(stored, RecordBuffer);
}

void dBaseFile::IndexKey(TableIndex& X, std::string& Key) {
  char type = 'C';
  KeyEvaluate(X.KeyExpression, type, Key);
  if (X.KeyType != 0) NumericJoinKey(X.KeyExpression, type, Key);
  IndexKeyOf(X, type, Key);
}

void dBaseFile::IndexKeyOf(const TableIndex& X, char Type, std::string& Key) { X.KeyOfValue(Type, Key); }

// Every attached index follows the record just written; the master alone
// orders navigation. A rewrite replaces the record's entry, so an index must
// stand on that entry first; one that has no entry for the record gets one.
void dBaseFile::UpdateIndexes(int32_t N, int32_t Given) {
  if (!IndexActive) return;
  for (auto& slot : IndexList) {
    if (!slot) break;
    TableIndex& index = *slot;
    if (KeptIndex* kept = KeptOf(index)) {
      kept->AfterWrite(*this, N);
      continue;
    }
    const std::string key = IndexKey(index);
    if (N == Given && index.CurrentRecord != N && !index.GotoRecord(N)) {
      index.KeyUpdate(key, N, 0);
      continue;
    }
    index.KeyUpdate(key, N, Given);
  }
}

void dBaseFile::RecordBlank() {
  std::fill(RecordBuffer.begin(), RecordBuffer.end(), Dbf::LiveFlag);
  BlankTypedFields(*this);
}

void dBaseFile::RecordDelete() {
  Deleted = true;
  RecordBuffer[0] = Dbf::DeletedFlag;
  RecordPut(RecordNumber);
}

void dBaseFile::RecordUndelete() {
  Deleted = false;
  RecordBuffer[0] = Dbf::LiveFlag;
  RecordPut(RecordNumber);
}

bool dBaseFile::RecordNew(bool Clear) {
  if (Clear) RecordBlank();
  RecordBuffer[0] = Dbf::LiveFlag;
  Deleted = false;
  RecordNumber = -1;
  return RecordEdit();
}

void dBaseFile::DeleteToggle() {
  if (WriteRefused()) return;
  if (RecordNumber < 0) {
    // A record not yet stored: the mark changes in memory only.
    RecordBuffer[0] = Deleted ? Dbf::LiveFlag : Dbf::DeletedFlag;
    Deleted = !Deleted;
  } else if (Deleted) {
    RecordUndelete();
  } else {
    RecordDelete();
  }
}

void dBaseFile::KeyHook() {
  if (KeyCode == Keys::CtrlN && !ExtendedKey && DeleteKeyActive && FieldNumber > 0 && FieldNumber <= FieldCount &&
      FieldMayBeNull(*this, FieldNumber)) {
    // The null key: the field being edited becomes .NULL. (FieldEntryStore).
    NullAsked = true;
    KeyCode = Keys::Enter;
  } else if (KeyCode == Keys::F9) {
    if (!DeleteKeyActive) return KeyInput::KeyHook();
    DeleteToggle();
    KeyCode = Keys::Enter;
  } else if (KeyCode == Keys::F10 || (KeyCode == Keys::F2 && DeleteKeyActive) ||
             (KeyCode == Keys::CtrlT && !ExtendedKey && DeleteKeyActive)) {
    // F2 ends the field too while the record form runs: the form then
    // switches between its one-record view and the grid.
    KeyCode = Keys::Enter;
  } else {
    KeyInput::KeyHook();
  }
}
