// The rebuild of a table under a new structure. One pass over the records
// converts each into the new layout (FieldCarry); the check runs the same
// pass without writing. The new files are written beside the old ones under
// the pack's work names and put in place by renames; whatever step an
// interruption hits, the next open of the table (PackRecover) finds the old
// table or the new one whole.
#include "table/TableRestructure.h"

#include "index/TagFiles.h"
#include "table/StructuralIndex.h"

#include <algorithm>
#include <cstring>

#include "files/BlockWriter.h"
#include "files/PlatformFile.h"
#include "index/TableIndex.h"
#include "platform/Platform.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/KeyExpression.h"
#include "table/FieldTypes.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/TableCreate.h"
#include "table/PackRecovery.h"
#include "table/TableSwitch.h"
#include "platform/StopRequest.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

constexpr uint32_t DataBufferSize = 4096;
constexpr uint32_t MemoBufferSize = 2048;

bool IsNumberType(char T) { return T == 'N' || T == 'F'; }

// A memo dropped by a change of type is shown by its first characters.
constexpr std::size_t MemoTextShown = 60;

std::string Trimmed(const uint8_t* Bytes, std::size_t Length) {
  return TrimLeft(TrimRight(std::string(reinterpret_cast<const char*>(Bytes), Length)));
}

class Layout {
 public:
  Layout(const dBaseFile& Table, const TableStructure& S) {
    std::size_t at = 1;
    for (const StructureField& f : S) {
      FieldCarry c;
      c.NewFrom = at;
      c.NewLength = static_cast<std::size_t>(f.Length);
      c.NewDecimals = f.Decimals;
      at += c.NewLength;
      if (f.From >= 1 && f.From <= Table.FieldCount) {
        const FieldDescriptor& d = Table.FieldList[static_cast<std::size_t>(f.From - 1)];
        const dBaseFile::FieldPlace place = Table.PlaceOf(f.From);
        c.OldFrom = place.From;
        c.OldLength = place.Length;
        c.OldType = d.FieldType;
        c.OldIsMemo = FieldIsMemo(Table, f.From);
        c.How = CarryFor(d.FieldType, c.OldIsMemo, d.FieldLength, d.FieldDecimals, f.Type, f.Length, f.Decimals);
      }
      if (f.Type == 'M' || c.How == Carry::Memo) HasMemo = true;
      fields_.push_back(c);
    }
    RecordLength = at;
    // Fields whose bytes are copied as they are, and that follow one another
    // in both layouts, are copied as one run (the deletion mark with them).
    copies_.push_back({0, 0, 1});
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const FieldCarry& c = fields_[i];
      if (c.How != Carry::Bytes) {
        converted_.push_back(i);
        continue;
      }
      Run& last = copies_.back();
      if (last.From + last.Length == c.OldFrom && last.To + last.Length == c.NewFrom) last.Length += c.NewLength;
      else copies_.push_back({c.OldFrom, c.NewFrom, c.NewLength});
    }
  }

  // Converts one old record into Out (RecordLength bytes); a value that does
  // not survive is counted under Problems when given. Memo fields are left
  // blank here: their block numbers are the copy's (EachConverted).
  void Convert(int32_t Record, const uint8_t* Old, uint8_t* Out, std::vector<FitProblem>* Problems) const {
    for (const Run& r : copies_) std::memcpy(Out + r.To, Old + r.From, r.Length);
    for (const std::size_t i : converted_) {
      const FieldCarry& c = fields_[i];
      uint8_t* to = Out + c.NewFrom;
      const ValueLoss loss = CarryValue(c, Old + c.OldFrom, to);
      if (loss != ValueLoss::None && Problems)
        NoteLoss(*Problems, static_cast<int16_t>(i + 1), loss, Record, Old + c.OldFrom, c.OldLength, to, c.NewLength);
    }
  }

  const std::vector<FieldCarry>& Fields() const { return fields_; }
  bool CopiesMemos() const {
    return std::any_of(fields_.begin(), fields_.end(), [](const FieldCarry& c) { return c.How == Carry::Memo; });
  }
  bool Lossless() const {
    return std::all_of(fields_.begin(), fields_.end(), [](const FieldCarry& c) {
      if (c.How == Carry::Text) return c.NewLength >= c.OldLength;
      return c.How == Carry::Blank || c.How == Carry::Bytes || c.How == Carry::AlignNumber || c.How == Carry::Memo;
    });
  }

  std::size_t RecordLength = 1;
  bool HasMemo = false;

  // One value of field Field (in the new layout) that does not survive.
  static void Lost(std::vector<FitProblem>& Problems, int16_t Field, ValueLoss What, int32_t Record,
                   const std::string& Value) {
    const uint8_t none = ' ';
    NoteLoss(Problems, Field, What, Record, reinterpret_cast<const uint8_t*>(Value.data()), Value.size(), &none, 0);
  }

 private:
  std::vector<FieldCarry> fields_;
  struct Run {
    std::size_t From, To, Length;
  };
  std::vector<Run> copies_;
  std::vector<std::size_t> converted_;
};

// The header of the new table: the old one's bytes 0-31 (the code page's
// language driver byte and every byte this program does not interpret kept),
// the new counts and lengths, the new descriptors and the old header's bytes
// after its terminator (another dialect's backlink, a writer's padding).
std::vector<uint8_t> NewHeader(const dBaseFile& Table, const std::vector<uint8_t>& Old, const TableStructure& S,
                               const Layout& L) {
  const std::size_t oldEnd = Dbf::HeaderSize + Dbf::DescriptorSize * static_cast<std::size_t>(Table.FieldCount) + 1;
  const std::vector<uint8_t> tail(Old.begin() + static_cast<std::ptrdiff_t>(std::min(oldEnd, Old.size())), Old.end());
  const std::size_t length = Dbf::HeaderSize + Dbf::DescriptorSize * S.size() + 1 + tail.size();
  std::vector<uint8_t> h(length, 0);
  std::memcpy(h.data(), Old.data(), Dbf::HeaderSize);
  // The version byte follows the memo file: a table that gains one becomes
  // 83h (a dBase III DBT is made), one that loses its last memo field 03h
  // (dBase III, dBase IV and FoxPro alike); the others keep theirs.
  const bool hadMemo = Table.TableDialect && Table.TableDialect->Memo != MemoKind::None;
  if (L.HasMemo && h[0] == Dbf::VersionPlain) h[0] = Dbf::VersionMemo;
  if (!L.HasMemo && (hadMemo || h[0] == Dbf::VersionMemo)) h[0] = Dbf::VersionPlain;
  const CalendarDate today = PlatformToday();
  h[1] = static_cast<uint8_t>(today.Year - 1900);
  h[2] = static_cast<uint8_t>(today.Month);
  h[3] = static_cast<uint8_t>(today.Day);
  PutLE32(h.data() + Dbf::OffsetCount, static_cast<uint32_t>(Table.RecordCount));
  PutLE16(h.data() + Dbf::OffsetHeaderLength, static_cast<uint16_t>(length));
  PutLE16(h.data() + Dbf::OffsetRecordLength, static_cast<uint16_t>(L.RecordLength));
  for (std::size_t i = 0; i < S.size(); ++i) {
    const StructureField& f = S[i];
    uint8_t* d = h.data() + Dbf::HeaderSize + Dbf::DescriptorSize * i;
    const uint32_t newOffset = static_cast<uint32_t>(L.Fields()[i].NewFrom);
    if (f.From >= 1 && f.From <= Table.FieldCount) {
      // A kept field keeps its descriptor's other bytes; a displacement in
      // bytes 12-15 (where a writer keeps one) follows the field.
      const std::size_t at = Dbf::HeaderSize + Dbf::DescriptorSize * static_cast<std::size_t>(f.From - 1);
      std::memcpy(d, Old.data() + at, Dbf::DescriptorSize);
      if (GetLE32(d + 12) == Table.FieldList[static_cast<std::size_t>(f.From - 1)].FieldOffset) PutLE32(d + 12, newOffset);
    }
    std::memset(d, 0, 11);
    std::memcpy(d, f.Name.data(), std::min<std::size_t>(f.Name.size(), 11));
    d[11] = static_cast<uint8_t>(f.Type);
    d[16] = static_cast<uint8_t>(f.Length);
    d[17] = static_cast<uint8_t>(f.Decimals);
  }
  h[Dbf::HeaderSize + Dbf::DescriptorSize * S.size()] = Dbf::HeaderTerminator;
  std::copy(tail.begin(), tail.end(), h.end() - static_cast<std::ptrdiff_t>(tail.size()));
  return h;
}

struct AttachedIndex {
  std::string Name;  // without extension
  std::string Expression;
};

std::vector<AttachedIndex> AttachedIndexes(const dBaseFile& Table) {
  std::vector<AttachedIndex> list;
  for (const auto& slot : Table.IndexList) {
    if (!slot) break;
    std::string name = slot->FileName();
    if (name.size() > 4 && UpperCase(name.substr(name.size() - 4)) == ".NDX") name.resize(name.size() - 4);
    list.push_back({std::move(name), slot->KeyExpression});
  }
  // The structural index goes with the table: its tags are built anew.
  if (Table.Structural) list.push_back({Table.Structural->FileName(), ""});
  return list;
}

// The memo file a table of this name has or would have: the data file's name
// with the memo extension in the same case.
std::string MemoNameOf(const dBaseFile& Table) {
  if (Table.HasMemo) return Table.MemoFile.Name;
  const std::string& f = Table.FileName;
  const std::string stem = f.size() >= 4 ? f.substr(0, f.size() - 4) : f;
  const std::string real = BaseNameOf(Table.DataFile.Path);
  const bool lower = real.size() >= 4 && real.substr(real.size() - 4) == ".dbf";
  return stem + (lower ? ".dbt" : ".DBT");
}

bool MayWrite(const std::string& Name, const std::string& RealPath) {
  if (RealPath.empty() || !TheFileEnv().Exists(RealPath) || TheFileEnv().Writable(RealPath)) return true;
  ReportError(DosError::AccessDenied, Capped(Name, 64));
  return false;
}


// The table's files opened again after its files changed (or after a
// failure, the old ones): header and field list read anew.
void Reopen(dBaseFile& T, const std::string& MemoName) { T.ReadFilesAs(T.FileName, MemoName); }

// The new records, converted straight into one large buffer that goes to
// the new DBF (read by nobody until it is complete) in transfers of about a
// megabyte, each handed on to stable storage at once.
class RecordSink {
 public:
  RecordSink(BufferedFile& File, int64_t Start, std::size_t RecordLength)
      : file_(File), at_(Start), buffer_(std::max<std::size_t>(1, BlockWriter::Capacity / RecordLength) * RecordLength) {}
  // Room for Bytes (at most a record) at the end of what is gathered.
  uint8_t* Room(std::size_t Bytes) {
    if (used_ + Bytes > buffer_.size()) Flush();
    return buffer_.data() + used_;
  }
  void Commit(std::size_t Bytes) { used_ += Bytes; }
  bool Flush() {
    if (used_ == 0 || failed_) return !failed_;
    if (const int code = FileWriteDetached(file_, at_, buffer_.data(), used_); code != 0) {
      FileReportFailure(file_, code);
      failed_ = true;
      return false;
    }
    TheFileEnv().StartWriteBack(file_.Handle, at_, static_cast<int64_t>(used_));
    at_ += static_cast<int64_t>(used_);
    used_ = 0;
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  BufferedFile& file_;
  int64_t at_;
  std::vector<uint8_t> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// The memo fields of record N that the change does not carry: a field
// that leads to no memo (it becomes blank), and a memo dropped by a change
// of type, shown by its text.
void NoteMemoLosses(dBaseFile& T, const Layout& L, int32_t N, const uint8_t* Old, int64_t OldMemoBytes,
                    std::vector<FitProblem>& Problems) {
  const std::vector<FieldCarry>& fields = L.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldCarry& c = fields[i];
    if (!c.OldIsMemo || (c.How != Carry::Memo && c.How != Carry::Drop)) continue;
    const std::string text(reinterpret_cast<const char*>(Old + c.OldFrom), c.OldLength);
    const std::string value = Trimmed(Old + c.OldFrom, c.OldLength);
    if (value.find_first_not_of('0') == std::string::npos) continue;  // no memo
    const int32_t first = MemoBlockNumber(text);
    const bool leads = first >= T.Memos->FirstBlock() && static_cast<int64_t>(first) * T.Memos->BlockSize() < OldMemoBytes;
    const auto field = static_cast<int16_t>(i + 1);
    if (!leads) {
      Layout::Lost(Problems, field, ValueLoss::NoMemo, N, value);
      continue;
    }
    if (c.How != Carry::Drop) continue;
    // Convert listed the dropped value by its block number: its text instead.
    auto p = std::find_if(Problems.begin(), Problems.end(),
                          [&](const FitProblem& x) { return x.Field == field && x.What == ValueLossName(ValueLoss::Dropped); });
    if (p == Problems.end() || p->Examples.empty() || p->Examples.back().Record != N) continue;
    MemoStore::Memo memo;
    std::string shown = T.Memos->Read(T.MemoFile, first, memo) ? memo.Bytes : std::string();
    for (char& ch : shown)
      if (ch == '\r' || ch == '\n' || ch == '\x1A') ch = ' ';
    if (shown.size() > MemoTextShown) shown = shown.substr(0, MemoTextShown - 3) + "...";
    p->Examples.back().Value = TrimRight(shown);
  }
}

// One pass over the records: each converted, and written when Records is
// given (memos copied to Memos). False when a record could not be read or a
// write failed.
bool EachConverted(dBaseFile& T, const Layout& L, std::vector<FitProblem>* Problems, RecordSink* Records,
                   BlockWriter* Memos, int32_t* NextBlock) {
  std::vector<uint8_t> scratch(L.RecordLength);
  const int64_t oldMemoBytes = T.HasMemo && T.MemoFile.IsOpen() && T.Memos ? FileByteSizeGet(T.MemoFile) : 0;
  int32_t done = 0;
  bool ok = true;
  T.EachRecordInPlace([&](int32_t n, const uint8_t* old) {
    uint8_t* out = Records ? Records->Room(L.RecordLength) : scratch.data();
    L.Convert(n, old, out, Problems);
    if (Problems && T.Memos && T.MemoFile.IsOpen()) NoteMemoLosses(T, L, n, old, oldMemoBytes, *Problems);
    if (Records) {
      for (const FieldCarry& c : L.Fields()) {
        if (c.How != Carry::Memo) continue;
        const int32_t first = MemoBlockNumber(std::string(reinterpret_cast<const char*>(old + c.OldFrom), c.OldLength));
        if (first == 0 || first < T.Memos->FirstBlock() ||
            static_cast<int64_t>(first) * T.Memos->BlockSize() >= oldMemoBytes)
          continue;
        const std::string text = MemoFieldText(*NextBlock, c.NewLength);
        std::memcpy(out + c.NewFrom, text.data(), text.size());
        ok = !text.empty() && T.Memos->Copy(T.MemoFile, first, *Memos, *NextBlock);
        if (!ok) return false;
      }
      Records->Commit(L.RecordLength);
      ok = !Records->Failed();
    }
    T.ReportProgress(2, n, 0);
    done = n;
    return ok && !StopRequested();
  });
  return ok && done == T.RecordCount;
}

}  // namespace

TableStructure StructureOf(const dBaseFile& Table) {
  TableStructure s;
  for (int16_t i = 0; i < Table.FieldCount; ++i) {
    const FieldDescriptor& d = Table.FieldList[static_cast<std::size_t>(i)];
    s.push_back({Table.FieldNames[static_cast<std::size_t>(i)], d.FieldType, d.FieldLength, d.FieldDecimals,
                 static_cast<int16_t>(i + 1)});
  }
  return s;
}

const std::vector<FieldTypeChoice>& StructureTypes() {
  static const std::vector<FieldTypeChoice> types = {
      {'C', "Character"}, {'N', "Numeric"}, {'D', "Date"}, {'L', "Logical"}, {'M', "Memo"}};
  return types;
}

int MaxWidthOf(char Type) {
  if (Type == 'C') return TableLimits::MaxCharacterWidth;
  if (IsNumberType(Type)) return TableLimits::MaxNumericWidth;
  if (const int fixed = FixedWidthOf(Type); fixed > 0) return fixed;
  return 255;
}

int RecordLengthOf(const TableStructure& S) {
  int length = 1;
  for (const StructureField& f : S) length += f.Length;
  return length;
}

std::string StructureProblem(const TableStructure& S, const TableStructure& Original) {
  // A kept name stands in the check as a name of the rules; the message
  // names the field by its own.
  const auto standIn = [](std::size_t I) {
    std::string n = std::to_string(I + 1);
    return "KEPT_" + std::string(5 - std::min<std::size_t>(5, n.size()), '0') + n;
  };
  std::vector<FieldDefinition> fields;
  for (std::size_t i = 0; i < S.size(); ++i) {
    const StructureField& f = S[i];
    for (std::size_t j = 0; j < i; ++j)
      if (!f.Name.empty() && SameIgnoringCase(S[j].Name, f.Name)) return f.Name + ": two fields of that name";
    const auto old = std::find_if(Original.begin(), Original.end(),
                                  [&](const StructureField& o) { return f.From > 0 && o.From == f.From; });
    const bool kept = old != Original.end() && old->Name == f.Name;
    // A field left entirely as it is stays as another writer made it.
    const bool unchanged = kept && old->Type == f.Type && old->Length == f.Length && old->Decimals == f.Decimals;
    const std::string name = kept ? standIn(i) : f.Name;
    const bool known = std::any_of(StructureTypes().begin(), StructureTypes().end(),
                                   [&](const FieldTypeChoice& c) { return c.Type == f.Type; });
    if (known && !unchanged) fields.push_back({name, f.Type, f.Length, f.Decimals});
    else fields.push_back({name, 'C', std::clamp(f.Length, 1, TableLimits::MaxCharacterWidth), 0});  // its name and room
  }
  std::string problem = CheckFieldList(fields);
  for (std::size_t i = 0; i < S.size(); ++i)
    if (fields[i].Name != S[i].Name && problem.rfind(fields[i].Name, 0) == 0)
      problem.replace(0, fields[i].Name.size(), S[i].Name);
  return problem;
}

bool RestructureLossless(const dBaseFile& Table, const TableStructure& S) { return Layout(Table, S).Lossless(); }

std::vector<FitProblem> RestructureCheck(dBaseFile& Table, const TableStructure& S) {
  std::vector<FitProblem> problems;
  if (Table.FileState == 0) return problems;
  const Layout layout(Table, S);
  // Memos carried over may have fields that lead to no memo: they are looked for.
  if (layout.Lossless() && !layout.CopiesMemos()) return problems;
  Table.ReportProgress(-1, RestructureKind, Table.RecordCount);
  EachConverted(Table, layout, &problems, nullptr, nullptr, nullptr);
  Table.ReportProgress(0, 0, 0);
  SortProblems(problems);
  return problems;
}

std::string RestructureRefusal(const dBaseFile& T) {
  // A Visual FoxPro table's record holds what this rebuild does not carry
  // (the hidden _NullFlags, field flags, binary values and memo pointers):
  // it is refused rather than rebuilt without them.
  if (T.TableDialect && T.TableDialect->VisualFoxPro)
    return BaseNameOf(T.FileName) + " is a Visual FoxPro table: its structure cannot be changed here";
  return {};
}

RestructureResult TableRestructure(dBaseFile& T, const TableStructure& S) {
  RestructureResult result;
  if (T.FileState == 0 || T.Refused || T.WriteRefused()) return result;
  const std::string order = T.OrderTagName();  // the tag that orders the records, after the change too
  if (const std::string refusal = RestructureRefusal(T); !refusal.empty()) {
    ReportError(DosError::AccessDenied, Capped(refusal));
    return result;
  }
  const Layout layout(T, S);
  const std::vector<AttachedIndex> indexes = AttachedIndexes(T);
  T.ReportProgress(-1, RestructureKind, T.RecordCount);
  auto finish = [&T, &result] {
    T.ReportProgress(0, 0, 0);
    return result;
  };
  if (T.HasMemo && !T.MemoFile.IsOpen() && layout.CopiesMemos()) {
    // Without the memo file its memos could not be carried: nothing changes.
    ReportError(DosError::FileNotOpen, Capped(T.MemoFile.Name, 64));
    return finish();
  }
  const bool oldMemo = T.HasMemo, newMemo = layout.HasMemo;
  const std::string memoName = MemoNameOf(T);
  const std::string memoPath =
      oldMemo ? T.MemoFile.Path : (newMemo ? ResolveExisting(memoName) : std::string());
  const PackFiles files = PackFilesOf(T.DataFile.Path, memoPath);
  if (!MayWrite(T.DataFile.Name, files.Data) || !MayWrite(memoName, files.Memo)) return finish();

  BufferedFile newData, newMemoFile;
  bool ok = FileCreateFresh(newData, files.DataNew, 1, DataBufferSize);
  TableLock newLock;
  if (ok) newLock.Acquire(files.DataNew);
  // The memos go into a memo file of the table's own format and block size
  // (a table that gains its first memo field gets a dBase III DBT).
  const std::unique_ptr<MemoStore> freshStore = oldMemo && T.Memos ? nullptr : MakeMemoStore(MemoKind::Dbt3);
  MemoStore& store = freshStore ? *freshStore : *T.Memos;
  if (ok && newMemo) ok = FileCreateFresh(newMemoFile, files.MemoNew, store.BlockSize(), MemoBufferSize);
  const auto writeMemoHeader = [&](int32_t Next) {
    return freshStore ? store.WriteNextFree(newMemoFile, Next) : store.WriteNewHeader(T.MemoFile, newMemoFile, Next);
  };

  std::vector<uint8_t> old(static_cast<std::size_t>(T.HeaderLength));
  std::vector<uint8_t> header;
  if (ok) {
    FileRead(T.DataFile, 0, old.data(), static_cast<uint16_t>(T.HeaderLength));
    ok = T.DataFile.LastReadBytes == old.size();
  }
  if (ok) {
    header = NewHeader(T, old, S, layout);
    ok = FileWrite(newData, 0, header.data(), static_cast<uint16_t>(header.size())) == header.size();
  }
  int32_t nextBlock = store.FirstBlock();
  if (ok && newMemo) ok = writeMemoHeader(nextBlock);
  if (ok) {
    // The new files are synced when complete: their bytes go to the disk as
    // they are written, so that the sync waits less.
    RecordSink records(newData, static_cast<int64_t>(header.size()), layout.RecordLength);
    BlockWriter memos(newMemoFile, true);
    ok = EachConverted(T, layout, nullptr, &records, &memos, &nextBlock);
    if (ok) {
      *records.Room(1) = Dbf::EndMarker;
      records.Commit(1);
    }
    ok = records.Flush() && ok;
    ok = memos.Flush() && ok;
  }
  if (ok && newMemo) {
    ok = writeMemoHeader(nextBlock);
    ok = ok && FileSizeGet(newMemoFile) == nextBlock;
  }
  if (ok) {
    TheFileEnv().CopyPermissions(T.DataFile.Handle, newData.Handle);
    if (newMemo) TheFileEnv().CopyPermissions(oldMemo ? T.MemoFile.Handle : T.DataFile.Handle, newMemoFile.Handle);
    ok = FileSync(newData) && (!newMemo || FileSync(newMemoFile));
  }
  T.RecordNumber = 0;
  if (!ok) {
    DiscardNewFile(newData);
    DiscardNewFile(newMemoFile);
    return finish();
  }

  // The indexes: those whose expression still names fields of the table
  // are built anew from the new files, beside their own, and go in with
  // them; the others can no longer be kept up to date and are detached. A
  // build that fails (it has said why) fails the whole change.
  finish();
  T.IndexCloseAll();
  FileClose(T.DataFile);
  if (oldMemo) FileClose(T.MemoFile);
  FileClose(newData);
  if (newMemo) FileClose(newMemoFile);
  std::vector<SwitchFile> switched;
  const bool memoThere = !files.Memo.empty() && TheFileEnv().Exists(files.Memo);
  // A table that loses its memo file loses the old one with the switch.
  if (newMemo || memoThere) switched.push_back({files.Memo, newMemo ? files.MemoNew : std::string()});
  switched.push_back({files.Data, files.DataNew});
  std::vector<std::string> attach, work;
  const std::string dataName = T.FileName;
  if (!indexes.empty()) {
    // Every index that may be built is named before any is.
    std::vector<SwitchFile> planned = switched;
    for (const AttachedIndex& index : indexes) dBaseFile::IndexAsideFiles(index.Name, planned, work);
    ok = SwitchPrepare(files.Data, planned, work);
    T.ReadFilesAs(files.DataNew, newMemo ? files.MemoNew : std::string());
    for (const AttachedIndex& index : indexes) {
      char letter = ' ';
      if (!ok) break;
      if (IsTagFileName(index.Name)) {
        // Tags whose keys name a field no longer there are left out of it.
        SwitchFile file;
        ok = StructuralBuildAside(T, index.Name, file, &result.Detached);
        if (!ok) break;
        switched.push_back(file);
        result.Rebuilt.push_back(BaseNameOf(index.Name));
        continue;
      }
      if (KeyShape(T, index.Expression, letter) == 0) {
        result.Detached.push_back(index.Name + " (" + index.Expression + ")");
        continue;
      }
      SwitchFile file;
      ok = T.IndexBuildAside(index.Name, index.Expression, file);
      if (!ok) break;
      switched.push_back(file);
      result.Rebuilt.push_back(index.Name);
      attach.push_back(index.Name);
    }
    T.IndexCloseAll();
    FileClose(T.DataFile);
    if (T.HasMemo) FileClose(T.MemoFile);
    T.FileState = 0;
  }
  ok = ok && !StopRequested() && SwitchFiles(files.Data, switched, work);
  if (ok) {
    T.Lock = std::move(newLock);
  } else {
    SwitchAbandon(files.Data, switched, work);
    result.Rebuilt.clear();
    result.Detached.clear();
    attach.clear();
    for (const AttachedIndex& index : indexes)
      if (!IsTagFileName(index.Name)) attach.push_back(index.Name);
  }
  T.FileName = dataName;
  Reopen(T, memoName);
  result.Done = ok;
  if (!attach.empty()) T.IndexAttachFiles(attach);
  if (!order.empty()) T.OrderByTag(order);  // a tag that was left out gives record order
  return result;
}
