#include "table/TableReplace.h"

#include "platform/StopRequest.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <future>
#include <memory>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/FieldTypes.h"
#include "table/PackRecovery.h"
#include "table/RecordCondition.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"
#include "util/WorkerPool.h"

namespace {

constexpr uint32_t DataBufferSize = 4096;

// The parts of a replace list: split at the commas that stand outside
// parentheses and quotes ("...", '...', [...]).
std::vector<std::string> Parts(const std::string& Text) {
  std::vector<std::string> parts(1);
  int depth = 0;
  char closing = 0;
  for (const char c : Text) {
    if (closing != 0) {
      if (c == closing) closing = 0;
    } else if (c == '"' || c == '\'') {
      closing = c;
    } else if (c == '[') {
      closing = ']';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

char LetterOf(ExprType Type) {
  switch (Type) {
    case ExprType::Text: return 'C';
    case ExprType::Number: return 'N';
    case ExprType::Date: return 'D';
    case ExprType::Logical: return 'L';
  }
  return 'C';
}

// How a value of type From goes into a field of type To, by the rules of a
// typed value; Drop when it cannot.
Carry CarryInto(char From, char To) {
  switch (To) {
    case 'C': return Carry::Text;
    case 'N':
    case 'F': return From == 'C' || From == 'N' ? Carry::Number : Carry::Drop;
    case 'D': return From == 'C' || From == 'D' ? Carry::Date : Carry::Drop;
    case 'L': return From == 'C' || From == 'L' ? Carry::Logical : Carry::Drop;
    default: return Carry::Drop;
  }
}

const char* TypeWord(char Type) {
  switch (Type) {
    case 'C': return "text";
    case 'N':
    case 'F': return "number";
    case 'D': return "date";
    default: return "logical value";
  }
}

}  // namespace

namespace {

constexpr int32_t PieceRecords = 8192;
constexpr std::size_t MostWorkers = 4;

// Records of the table, copied out of the file buffer, changed in place on
// a worker.
struct ReplacePiece {
  int32_t First = 0, Count = 0;
  std::vector<uint8_t> Records;
  int32_t Changed = 0;
  std::vector<FitProblem> Problems;
  std::future<void> Done;
};

// The records go out in pieces: the program's thread gathers each piece
// and hands it to a worker, which changes its records with a list and a
// condition of its own; the pieces are written in their order, each in one
// transfer after the header. Once a value does not fit nothing more is
// written, but the rest are read for the list of what would not fit.
class PieceChanger {
 public:
  PieceChanger(dBaseFile& T, const ReplaceList& List, const RecordCondition* Where, bool WithDeleted,
               BufferedFile& NewData, ReplaceResult& Result)
      : t_(T), withDeleted_(WithDeleted), newData_(NewData), result_(Result),
        length_(static_cast<std::size_t>(T.RecordLength)), pool_(WorkerPool::Spare(MostWorkers)),
        at_(T.HeaderLength), piece_(std::make_unique<ReplacePiece>()) {
    // Each piece in flight has a list and a condition no other uses.
    const std::size_t slots = 2 * pool_.Threads() + 2;
    std::string why;
    for (std::size_t i = 0; i < slots; ++i) {
      lists_.push_back(std::make_unique<ReplaceList>(T));
      lists_.back()->Parse(List.Text(), why);
      if (Where) {
        conditions_.push_back(std::make_unique<RecordCondition>(T));
        conditions_.back()->Parse(Where->Text(), why);
      }
    }
  }
  ~PieceChanger() {
    for (auto& p : flight_) p->Done.wait();
  }
  // Count records from N on, at Records; false when writing failed.
  bool Add(int32_t N, const uint8_t* Records, int32_t Count) {
    while (Count > 0 && ok_) {
      if (piece_->Count == 0) piece_->First = N;
      const int32_t take = std::min(Count, PieceRecords - piece_->Count);
      piece_->Records.insert(piece_->Records.end(), Records, Records + static_cast<std::size_t>(take) * length_);
      piece_->Count += take;
      N += take;
      Count -= take;
      Records += static_cast<std::size_t>(take) * length_;
      if (piece_->Count == PieceRecords) Submit();
    }
    return ok_;
  }
  // The rest written and the end marker after the records; false when
  // writing failed.
  bool Finish() {
    if (piece_->Count > 0) Submit();
    while (!flight_.empty()) WriteFront();
    if (ok_ && result_.Problems.empty()) {
      const uint8_t marker = Dbf::EndMarker;
      ok_ = Write(&marker, 1);
    }
    return ok_;
  }

 private:
  static void Change(ReplacePiece& P, ReplaceList& List, RecordCondition* Where, bool WithDeleted,
                     std::size_t Length) {
    std::vector<uint8_t> work(Length);
    for (int32_t i = 0; i < P.Count; ++i) {
      uint8_t* record = P.Records.data() + static_cast<std::size_t>(i) * Length;
      const int32_t n = P.First + i;
      if ((!WithDeleted && record[0] == Dbf::DeletedFlag) || (Where && !Where->Test(record, n))) continue;
      std::memcpy(work.data(), record, Length);
      List.Apply(work.data(), n, P.Problems);
      if (std::memcmp(work.data(), record, Length) == 0) continue;
      ++P.Changed;
      std::memcpy(record, work.data(), Length);
    }
  }
  void Submit() {
    ReplacePiece* p = piece_.get();
    const std::size_t slot = submitted_++ % lists_.size();
    ReplaceList* list = lists_[slot].get();
    RecordCondition* where = conditions_.empty() ? nullptr : conditions_[slot].get();
    const bool deleted = withDeleted_;
    const std::size_t length = length_;
    p->Done = pool_.Submit([p, list, where, deleted, length] { Change(*p, *list, where, deleted, length); });
    flight_.push_back(std::move(piece_));
    piece_ = std::make_unique<ReplacePiece>();
    while (flight_.size() > 2 * pool_.Threads() + 1) WriteFront();
  }
  void WriteFront() {
    ReplacePiece& p = *flight_.front();
    p.Done.wait();
    result_.Changed += p.Changed;
    AddProblems(result_.Problems, p.Problems);
    if (ok_ && result_.Problems.empty()) ok_ = Write(p.Records.data(), p.Records.size());
    t_.ReportProgress(2, p.First + p.Count - 1, 0);
    flight_.pop_front();
  }
  // The bytes at the next place of the new file, handed on to stable
  // storage at once (the file is synced when complete).
  bool Write(const void* Bytes, std::size_t Count) {
    if (const int code = FileWriteDetached(newData_, at_, Bytes, Count); code != 0) {
      FileReportFailure(newData_, code);
      return false;
    }
    TheFileEnv().StartWriteBack(newData_.Handle, at_, static_cast<int64_t>(Count));
    at_ += static_cast<int64_t>(Count);
    return true;
  }

  dBaseFile& t_;
  const bool withDeleted_;
  BufferedFile& newData_;
  ReplaceResult& result_;
  const std::size_t length_;
  WorkerPool pool_;
  int64_t at_;
  std::vector<std::unique_ptr<ReplaceList>> lists_;
  std::vector<std::unique_ptr<RecordCondition>> conditions_;
  std::unique_ptr<ReplacePiece> piece_;
  std::deque<std::unique_ptr<ReplacePiece>> flight_;
  std::size_t submitted_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ReplaceList::Parse(const std::string& Text, std::string& Why) {
  assignments_.clear();
  text_ = Text;
  for (const std::string& raw : Parts(Text)) {
    const std::string part = TrimLeft(TrimRight(raw));
    const std::size_t blank = part.find(' ');
    const std::string name = part.substr(0, blank);
    if (name.empty()) {
      Why = "no field named before WITH";
      return false;
    }
    const std::string rest = blank == std::string::npos ? "" : TrimLeft(part.substr(blank));
    if (rest.size() < 4 || UpperCase(rest.substr(0, 4)) != "WITH" || (rest.size() > 4 && rest[4] != ' ')) {
      Why = "WITH expected after " + name;
      return false;
    }
    const std::string expression = TrimLeft(rest.substr(4));
    if (expression.empty()) {
      Why = "no expression after " + name + " WITH";
      return false;
    }
    const int16_t field = table_.FieldNumberOf(name);
    if (field == 0) {
      Why = name + " is no field of the table";
      return false;
    }
    const FieldDescriptor& d = table_.FieldList[static_cast<std::size_t>(field - 1)];
    const std::string& shown = table_.FieldNames[static_cast<std::size_t>(field - 1)];
    if (std::strchr("CNFDL", d.FieldType) == nullptr || !FieldBytesAreText(table_, field) ||
        FieldMayBeNull(table_, field) || FieldIsReadOnly(table_, field)) {
      Why = shown + (d.FieldType == 'M' ? " is a memo field" : " is a field of type " + std::string(1, d.FieldType)) +
            ": it cannot be replaced";
      return false;
    }
    Assignment a;
    a.Field = field;
    if (!a.Value.Parse(expression, fields_, Why)) {
      Why = shown + " WITH " + expression + ": " + Why;
      return false;
    }
    const char from = LetterOf(a.Value.Type());
    a.Into.How = CarryInto(from, d.FieldType);
    if (a.Into.How == Carry::Drop) {
      Why = shown + " holds a " + TypeWord(d.FieldType) + ": a " + ExprTypeName(a.Value.Type()) + " cannot go into it";
      return false;
    }
    const dBaseFile::FieldPlace place = table_.PlaceOf(field);
    a.Into.OldType = from;
    a.Into.NewFrom = place.From;
    a.Into.NewLength = place.Length;
    a.Into.NewDecimals = d.FieldDecimals;
    assignments_.push_back(std::move(a));
  }
  return true;
}

void ReplaceList::Apply(uint8_t* Record, int32_t N, std::vector<FitProblem>& Problems) {
  for (Assignment& a : assignments_) {
    const ExprValue& v = a.Value.Evaluate(Record, N);
    // The value as a field of its type holds it: a number as its decimal
    // text, a date as YYYYMMDD (blank for none), a logical T or F.
    switch (v.Type) {
      case ExprType::Text:
        value_.assign(v.Text.data(), v.Text.size());
        break;
      case ExprType::Number: {
        // In fixed point, as fields hold numbers (the shortest such text
        // that reads back as the same double).
        char text[512];
        auto r = std::to_chars(text, text + sizeof text, v.Number, std::chars_format::fixed);
        if (r.ec != std::errc()) r = std::to_chars(text, text + sizeof text, v.Number);
        value_.assign(text, r.ptr);
        if (a.Into.How == Carry::Number) {
          // Into a number field: rounded on those digits, as a typed
          // number is (what the carry of a text does, without reading the
          // text back).
          uint8_t* to = Record + a.Into.NewFrom;
          const auto fitted = FittedNumber(value_, static_cast<int>(a.Into.NewLength), a.Into.NewDecimals);
          if (fitted && fitted->size() == a.Into.NewLength) {
            std::memcpy(to, fitted->data(), a.Into.NewLength);
          } else {
            std::memset(to, ' ', a.Into.NewLength);
            NoteLoss(Problems, a.Field, ValueLoss::TooWide, N, reinterpret_cast<const uint8_t*>(value_.data()),
                     value_.size(), to, a.Into.NewLength);
          }
          continue;
        }
        break;
      }
      case ExprType::Date:
        value_ = v.Day == ExprBlankDay ? std::string(8, ' ') : StoredDateText(v.Day);
        break;
      case ExprType::Logical:
        value_.assign(1, v.Logical ? 'T' : 'F');
        break;
    }
    a.Into.OldLength = value_.size();
    uint8_t* to = Record + a.Into.NewFrom;
    const auto* from = reinterpret_cast<const uint8_t*>(value_.data());
    const ValueLoss loss = CarryValue(a.Into, from, to);
    if (loss != ValueLoss::None && loss != ValueLoss::Rounded)
      NoteLoss(Problems, a.Field, loss, N, from, value_.size(), to, a.Into.NewLength);
  }
}

ReplaceResult TableReplace(dBaseFile& T, ReplaceList& List, RecordCondition* Where, bool WithDeleted,
                           const std::vector<IndexToBuild>& Indexes) {
  ReplaceResult result;
  if (T.FileState == 0 || T.Refused || T.WriteRefused()) return result;
  const PackFiles files = PackFilesOf(T.DataFile.Path, "");
  if (!MayReplace(T.DataFile.Name, files.Data)) return result;
  T.ReportProgress(-1, ReplaceKind, T.RecordCount);
  BufferedFile newData, noMemo;
  // The table's lock is held: a file of the new file's name is one an
  // interrupted rewrite of this table left.
  bool ok = FileCreateFresh(newData, files.DataNew, 1, DataBufferSize);
  TableLock newLock;
  if (ok) newLock.Acquire(files.DataNew);
  std::vector<uint8_t> header(static_cast<std::size_t>(T.HeaderLength));
  if (ok) {
    FileRead(T.DataFile, 0, header.data(), static_cast<uint16_t>(T.HeaderLength));
    ok = T.DataFile.LastReadBytes == header.size() &&
         FileWrite(newData, 0, header.data(), static_cast<uint16_t>(T.HeaderLength)) == header.size();
  }
  int32_t done = 0;
  if (ok) {
    PieceChanger changer(T, List, Where, WithDeleted, newData, result);
    T.EachStretchInPlace([&](int32_t N, const uint8_t* Records, int32_t Count) {
      done = N + Count - 1;
      return !StopRequested() && changer.Add(N, Records, Count);
    });
    ok = changer.Finish() && done == T.RecordCount && !StopRequested();
  }
  SortProblems(result.Problems);
  T.RecordNumber = 0;
  if (ok && result.Problems.empty() && result.Changed > 0) {
    TheFileEnv().CopyPermissions(T.DataFile.Handle, newData.Handle);
    ok = FileSync(newData);
  }
  if (!ok || !result.Problems.empty() || result.Changed == 0) {
    // A failure has been reported, or nothing is to be written: the table
    // stays as it was.
    DiscardNewFile(newData);
    if (!ok) result.Changed = 0;
    T.ReportProgress(0, 0, 0);
    return result;
  }
  T.IndexCloseAll();
  if (T.PackSwitch(files, newData, noMemo, newLock, Indexes)) {
    result.Written = true;
    T.FileState = 2;
  } else {
    result.Changed = 0;
  }
  T.ReportProgress(0, 0, 0);
  return result;
}
