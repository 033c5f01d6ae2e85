// The table object: construction with the header and field list, open,
// close with the header update, and the attaching of indexes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "index/IndexFiles.h"
#include "index/CdxTag.h"
#include "index/IdxIndex.h"
#include "index/NtxIndex.h"
#include "platform/Platform.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/KeyEngine.h"
#include "table/KeyExpression.h"
#include "table/Dialect.h"
#include "table/MemoStore.h"
#include "table/TableDialect.h"
#include "table/StructuralIndex.h"
#include "table/PackRecovery.h"
#include "table/IndexAgreement.h"
#include "table/AppendUndo.h"
#include "table/TableAgreement.h"
#include "files/PlatformFile.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {
constexpr uint32_t HeaderBufferSize = 8192;
constexpr uint32_t DataBufferSize = 4096;
constexpr uint32_t MemoBufferSize = 2048;
constexpr int16_t ConstructorMemoWidth = 50;
constexpr std::size_t IndexNameCapacity = 255;
constexpr int16_t RefusedCode = 157;
constexpr int16_t InUseCode = DosError::AccessDenied;

// The pack's files of the table whose files are named Data and Memo.
PackFiles TableFiles(const std::string& Data, const std::string& Memo) {
  return PackFilesOf(ResolveExisting(Data), Memo.empty() ? std::string() : ResolveExisting(Memo));
}
}  // namespace

namespace {
// The version byte of the table's data file (of its pack backup while a pack
// was interrupted halfway), read before anything else: it decides the memo
// file's name, which the recovery of a pack needs. 0 when there is none.
uint8_t PeekVersion(const std::string& Data) {
  for (const std::string& path : {ResolveExisting(Data), SideName(FollowLinks(ResolveExisting(Data)), PackBackupSuffix)}) {
    if (TheFileEnv().KindOf(path) != FileEnv::Kind::File) continue;
    int handle = -1;
    if (TheFileEnv().Open(path, OpenKind::Existing, handle) != 0) continue;
    uint8_t version = 0;
    std::size_t done = 0;
    TheFileEnv().Read(handle, 0, &version, 1, done);
    TheFileEnv().Close(handle);
    if (done == 1) return version;
  }
  return 0;
}

// The memo file's extension in the case of the data file's.
std::string MemoExtension(const std::string& Data, const std::string& DataExtension) {
  const Dialect* dialect = DialectOf(PeekVersion(Data));
  if (dialect) return dialect->MemoExtension(DataExtension);
  return DataExtension == ".dbf" ? ".dbt" : ".DBT";
}

// The name of the existing file Name is found under; Name when there is none.
// Halfway through a pack the file lies under its backup name, which tells
// the case of its own.
std::string OnDisk(const std::string& Name) {
  const std::string found = ResolveExisting(Name);
  if (TheFileEnv().Exists(found)) return found;
  const std::string suffix = PackBackupSuffix;
  const std::string backup = ResolveExisting(Name + suffix);
  if (TheFileEnv().Exists(backup)) return backup.substr(0, backup.size() - suffix.size());
  return Name;
}
}  // namespace

dBaseFile::dBaseFile(const std::string& Name, const std::string& Extension) {
  // The files are named as they are on the disk (people.dbf, not people.DBF),
  // in reports too; the memo file's extension is the dialect's, in the case
  // of the data file's.
  FileName = OnDisk(Name + Extension);
  const std::string memoName = OnDisk(Name + MemoExtension(FileName, FileName.substr(FileName.size() - Extension.size())));
  const PackFiles files = TableFiles(FileName, memoName);
  if (LockTable(files)) {
    // A pack that was interrupted is undone (or completed), and what it left
    // is removed, before anything is read: the lock says no pack is running.
    // A reader beside a writer leaves that to the writer.
    if (Lock.Held()) {
      PackRecover(files);
      AppendUndoRecover(files.Data);
    }
    FileAssign(DataFile, FileName, HeaderBufferSize);
    FileReset(DataFile, 1);
    // A folder or a device where the table should be has been reported, as
    // what it is, by the open; anything else is refused by the header read.
    const FileEnv::Kind kind = TheFileEnv().KindOf(ResolveExisting(FileName));
    if (DataFile.IsOpen() || (kind != FileEnv::Kind::Folder && kind != FileEnv::Kind::Special)) HeaderRead();
    else Refused = true;
    if (DataFile.IsOpen()) FileClose(DataFile);
  } else {
    Refused = true;
  }
  if (Refused && RecordLength == 0) {
    RecordLength = 1;
    HeaderLength = Dbf::MinHeaderLength;
  }
  RecordBuffer.assign(static_cast<std::size_t>(RecordLength), Dbf::LiveFlag);
  FileState = 0;
  IndexActive = false;
  for (auto& slot : IndexList) slot.reset();
  if (HasMemo) FileAssign(MemoFile, memoName, MemoBufferSize);
  if (BesideWriter && !Refused) {
    ReadOnly = true;
    ReadOnlyReason = "open for writing in another program";
    OpenNotice = BaseNameOf(FileName) + " is open for writing in another program: opened read-only";
  }
  SetMemoWidth(ConstructorMemoWidth);
  StayInField = false;
  DeleteKeyActive = false;
  if (Refused) TheFileEnv().EndProgram(1);
}

dBaseFile::~dBaseFile() { TableClose(); }

void dBaseFile::ReportProgress(int32_t, int32_t, int32_t) {}

void dBaseFile::Refuse(const std::string& Reason, const std::string& Whole) {
  std::string text = FileName + " not a dBase III file";
  text = !Whole.empty() ? Capped(Whole) : Reason.empty() ? Capped(text, 80) : Capped(text + ": " + Reason);
  ReportError(RefusedCode, text);
  Refused = true;
  HasMemo = false;
  Memos.reset();
  RecordCount = 0;
  HeaderLength = Dbf::MinHeaderLength;
  RecordLength = 1;
  FieldCount = 0;
  FieldList.clear();
  FieldNames.clear();
}

void dBaseFile::HeaderRead() {
  keyParsed_ = false;  // the field list is read anew
  keyEngine_.reset();
  RecordNumber = 0;
  AtEnd = false;
  FileRead(DataFile, 0, HeaderImage, Dbf::HeaderSize);
  if (DataFile.LastReadBytes < Dbf::HeaderSize) {
    std::memset(HeaderImage, 0, sizeof HeaderImage);
    return Refuse(DataFile.IsOpen() ? "shorter than its header" : "");
  }
  TableDialect = DialectOf(HeaderImage[0]);
  if (!TableDialect) {
    const char* known = Dbf::KnownVersionName(HeaderImage[0]);
    if (!known) return Refuse("");
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02Xh", HeaderImage[0]);
    return Refuse(std::string(known) + " (version byte " + byte + ")");
  }

  const uint32_t count = GetLE32(HeaderImage + Dbf::OffsetCount);
  const uint16_t headerLength = GetLE16(HeaderImage + Dbf::OffsetHeaderLength);
  const uint16_t recordLength = GetLE16(HeaderImage + Dbf::OffsetRecordLength);
  // Any lengths the two 16-bit header fields can hold are read, as long as
  // they agree with the field list and the file (checked below).
  if (headerLength < TableDialect->HeaderSize + 1) return Refuse("header length " + std::to_string(headerLength));
  if (recordLength == 0) return Refuse("record length 0");
  HeaderLength = headerLength;
  RecordLength = recordLength;

  // The descriptors: (HeaderLength - 33) div 32 of them, ending early at a
  // 0Dh terminator where a writer left spare header bytes.
  std::string problem;
  if (TableDialect->DescriptorSize != Dbf::DescriptorSize) {
    if (!ReadDbase7Fields(*this, problem)) return Refuse(problem);
  } else {
  int fields = (HeaderLength - Dbf::MinHeaderLength) / Dbf::DescriptorSize;
  FieldList.assign(static_cast<std::size_t>(fields), FieldDescriptor{});
  if (fields > 0) {
    const auto bytes = static_cast<uint16_t>(fields * Dbf::DescriptorSize);
    FileRead(DataFile, Dbf::HeaderSize, FieldList.data(), bytes);
    if (DataFile.LastReadBytes < bytes) return Refuse("field list runs past the end of the file");
  }
  for (int i = 0; i < fields; ++i)
    if (static_cast<uint8_t>(FieldList[static_cast<std::size_t>(i)].FieldName[0]) == Dbf::HeaderTerminator) {
      fields = i;
      FieldList.resize(static_cast<std::size_t>(i));
      break;
    }
  FieldCount = static_cast<int16_t>(fields);
  FieldNames.clear();
  for (FieldDescriptor& field : FieldList) FieldNames.push_back(TrimRight(CharsToText(field.FieldName, sizeof field.FieldName)));
  }

  uint32_t offset = 1;
  for (FieldDescriptor& field : FieldList) {
    field.FieldOffset = offset;
    offset += field.FieldLength;
  }
  if (offset > recordLength)
    return Refuse("record length " + std::to_string(recordLength) + " smaller than its fields (" +
                  std::to_string(offset) + ")");

  if (TooManyRecords()) return;
  SettleDialect(*this);

  // The records the file really holds decide; TableOpen says how the file
  // and the header disagree (table/TableAgreement.h).
  const int64_t size = FileByteSizeGet(DataFile);
  const int64_t held = size > headerLength ? (size - headerLength) / recordLength : 0;
  RecordCount = static_cast<int32_t>(std::min<int64_t>({held, INT32_MAX, count}));
}

// Record numbers are 32-bit and signed here, as in the index files: a file
// holding more records is refused (a pack or an append could not keep the
// records past the last number) rather than read in part.
bool dBaseFile::TooManyRecords() {
  const int64_t size = FileByteSizeGet(DataFile);
  const int64_t held = size > HeaderLength ? (size - HeaderLength) / RecordLength : 0;
  if (held <= INT32_MAX) return false;
  Refuse("", FileName + " holds " + std::to_string(held) + " records, more than the " + std::to_string(INT32_MAX) +
                 " this program can use");
  return true;
}

bool dBaseFile::LockTable(const PackFiles& Files) {
  TableLock::Result result = Lock.Acquire(Files.Data);
  // Halfway through a pack the old DBF lies under its backup name, still
  // locked by the program that packs.
  if (result == TableLock::Result::NoFile) result = Lock.Acquire(Files.DataBackup);
  if (result != TableLock::Result::Busy) return true;
  // Read beside the writer, unless the writer is halfway through putting new
  // files in place (the table is not there under its name).
  if (ReadBesideWriter() && TheFileEnv().Exists(ResolveExisting(Files.Data)) && !TheFileEnv().Exists(Files.DataBackup)) {
    BesideWriter = true;
    return true;
  }
  ReportError(InUseCode, Capped(FileName + " is in use by another program"));
  return false;
}

void dBaseFile::ReadFilesAs(const std::string& Data, const std::string& Memo) {
  IndexCloseAll();
  if (Structural) Structural->Close();
  Structural.reset();
  if (DataFile.IsOpen()) FileClose(DataFile);
  if (MemoFile.IsOpen()) FileClose(MemoFile);
  FileName = Data;
  FileAssign(DataFile, FileName, HeaderBufferSize);
  FileReset(DataFile, 1);
  HeaderRead();
  FileClose(DataFile);
  RecordBuffer.assign(static_cast<std::size_t>(RecordLength), Dbf::LiveFlag);
  if (HasMemo) FileAssign(MemoFile, Memo, MemoBufferSize);
  FileState = 0;
  TableOpen();
}

void dBaseFile::TableOpen() {
  if (FileState != 0 || Refused) return;
  if (!Lock.Held() && !LockTable(TableFiles(FileName, ""))) return;
  FileAssign(DataFile, FileName, DataBufferSize);
  FileReset(DataFile, 1);
  FileState = 1;
  if (!Structural && StructuralIndexFlagged(*this)) OpenStructuralIndex(*this);
  if (HasMemo) {
    if (!MemoFile.BufferData) FileAssign(MemoFile, MemoFile.Name, MemoBufferSize);
    // A missing memo file is one of the disagreements, said once below.
    if (!MemoFileMissing(*this)) Memos->Open(MemoFile);
  }
  Disagreements = FindDisagreements(*this);
  // Read-only by its dialect or structural index (ReadOnlyReason, set with
  // the header), or because the header and the files disagree.
  ReadOnly = !ReadOnlyReason.empty() || !Disagreements.empty();
  RecordNumber = 0;
  RecordBlank();
}

bool dBaseFile::WriteRefused() {
  if (!ReadOnly) return false;
  if (Disagreements.empty() && ReadOnlyReason.empty() && !StaleIndexes.empty())
    ReportError(DosError::AccessDenied,
                Capped(BaseNameOf(FileName) + " is read-only: its index " + StaleIndexes.front() +
                       (StaleIndexes.front().find(UnkeptMark) != std::string::npos
                            ? ""
                            : "; rovana --repair with the index builds it anew")));
  else if (!Disagreements.empty() || ReadOnlyReason.empty())
    ReportError(DosError::AccessDenied,
                Capped(BaseNameOf(FileName) + " is read-only: its header and files disagree; " + MendingHint(*this)));
  else
    ReportError(DosError::AccessDenied, Capped(BaseNameOf(FileName) + " is " + ReadOnlyReason));
  return true;
}

void dBaseFile::TableClose() {
  if (FileState != 0) {
    if (FileState == 2) HeaderWrite();
    FileClose(DataFile);
    if (HasMemo) FileClose(MemoFile);
    IndexCloseAll();
    FileState = 0;
  }
  if (Structural) Structural->Close();
  Structural.reset();
  Lock.Release();
}

void dBaseFile::HeaderWrite() {
  const CalendarDate today = PlatformToday();
  HeaderImage[1] = static_cast<uint8_t>(today.Year - 1900);
  HeaderImage[2] = static_cast<uint8_t>(today.Month);
  HeaderImage[3] = static_cast<uint8_t>(today.Day);
  PutLE32(HeaderImage + Dbf::OffsetCount, static_cast<uint32_t>(RecordCount));
  FileWrite(DataFile, 0, HeaderImage, 8);
  // A file that ends right after its last record was written so by another
  // program (every append here writes the marker with the record): no byte
  // is added to it.
  const int64_t end = HeaderLength + static_cast<int64_t>(RecordCount) * RecordLength;
  if (FileByteSizeGet(DataFile) == end) return;
  const uint8_t marker = Dbf::EndMarker;
  FileWrite(DataFile, end, &marker, 1);
}

void dBaseFile::IndexCloseAll() {
  for (auto& slot : IndexList) {
    if (!slot) break;
    slot->Close();
    slot.reset();
  }
  IndexActive = false;
  KeptFiles.clear();
  OrderTag = -1;
  if (!StaleIndexes.empty()) {
    StaleIndexes.clear();
    ReadOnly = !ReadOnlyReason.empty() || !Disagreements.empty();
  }
}

bool dBaseFile::AttachIndex(const std::string& Name, std::size_t& Used) {
  if (Name.empty()) return false;
  if (Used == IndexList.size()) {
    ReportError(DosError::TooManyOpenFiles, Capped(IndexFileOf(Name)));
    return false;
  }
  std::unique_ptr<TableIndex> index = IndexOpen(Name);
  if (!index) return false;
  // An index whose keys this table cannot compute would go stale with the
  // first write: refused, with the expression's fault.
  std::string why;
  if (!KeyExpressionFits(*this, index->KeyExpression, why)) {
    ReportError(601, Capped(index->FileName() + ": " + why));
    index->Close();
    return false;
  }
  std::string fault;
  if (auto* idx = dynamic_cast<IdxIndex*>(index.get()))
    fault = IdxShapeFault(*this, *idx);
  else if (auto* compact = dynamic_cast<CdxTag*>(index.get()))
    fault = CdxShapeFault(*this, *compact);
  else if (IsNtxName(Name))
    fault = NtxShapeFault(*this, static_cast<NtxIndex&>(*index));
  else
    fault = IndexShapeFault(*this, index->KeyExpression, index->KeyLength, index->KeyType);
  TableIndex& attached = *(IndexList[Used++] = std::move(index));
  if (!fault.empty()) IndexStale(attached, fault);
  // A file holding only some records is kept by its rules; one whose FOR
  // condition this table cannot compute leaves the table read-only.
  TagInfo rules = RulesOf(attached);
  if (!HoldsSome(rules)) return true;
  rules.Name = BaseNameOf(attached.FileName());
  if (const std::string condition = ConditionFault(*this, rules); !condition.empty()) {
    IndexUnkept(attached, condition);
    return true;
  }
  KeptFiles.push_back(KeptIndex{rules, &attached});
  return true;
}

KeptIndex* dBaseFile::KeptOf(const TableIndex& X) {
  for (KeptIndex& k : KeptFiles)
    if (k.Index == &X) return &k;
  return nullptr;
}

void dBaseFile::IndexAttach(const std::string& Names) {
  IndexCloseAll();
  std::size_t used = 0;
  std::string name;
  for (const char c : Names) {
    if (c == ' ' || c == ',') {
      AttachIndex(name, used);
      name.clear();
    } else if (name.size() < IndexNameCapacity) {
      name += c;
    }
  }
  AttachIndex(name, used);
  IndexActive = used > 0;
}

void dBaseFile::IndexAttachFiles(const std::vector<std::string>& Names) {
  IndexCloseAll();
  std::size_t used = 0;
  for (const std::string& name : Names) AttachIndex(name, used);
  IndexActive = used > 0;
}
