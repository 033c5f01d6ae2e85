#include "app/ExportCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>

#include "app/BatchOperations.h"
#include "app/BatchTable.h"
#include "platform/StopRequest.h"
#include "app/DataTable.h"
#include "app/DataValues.h"
#include "files/OutputTarget.h"
#include "files/PlatformFile.h"
#include "table/MemoBlocks.h"
#include "table/TableAgreement.h"
#include "table/TableOwnFiles.h"
#include "table/RecordCondition.h"
#include "table/dBaseFile.h"
#include "util/Csv.h"
#include "util/JsonLine.h"
#include "util/Strings.h"
#include "util/WorkerPool.h"

namespace {

constexpr std::size_t FlushAt = 1 << 20;
constexpr int16_t WidestMemoLine = 252;
const char* const DeletedColumn = "_deleted";

// Where the export goes: standard output; a FIFO or a device, written into;
// or a work file beside FILE that takes FILE's place by a rename once it is
// complete (an interrupted export never leaves half a file under FILE's
// name). What FILE may be is decided by ChooseOutputTarget: never one of
// the table's own files.
class ExportOutput {
 public:
  ExportOutput(const std::string& File, std::vector<std::string> Keep) : file_(File), keep_(std::move(Keep)) {}
  ~ExportOutput() {
    if (out_ && out_ != stdout) {
      std::fclose(out_);
      if (!work_.empty()) std::remove(work_.c_str());
    }
  }
  bool Open(std::string& Problem) {
    if (file_ == "-") {
      if (const std::string why = StandardOutputProblem(keep_); !why.empty()) {
        Problem = "standard output: not written: it " + why;
        return false;
      }
      out_ = stdout;
      return true;
    }
    const OutputTarget target = ChooseOutputTarget(NativePath(file_), keep_, true);
    if (target.How == OutputTarget::Way::Refused) {
      Problem = file_ + ": not written: it " + target.Problem;
      return false;
    }
    target_ = target.Path;
    if (target.How == OutputTarget::Way::WriteInto) {
      // A FIFO without a reader: the open waits for one, as `cat > fifo` does.
      const int fd = OpenWriteInto(target_);
      out_ = fd < 0 ? nullptr : fdopen(fd, "wb");
      if (!out_) {
        Problem = file_ + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
      }
      return true;
    }
    // A link stays a link: the file it leads to is replaced.
    work_ = SideName(target_, ".export-new");
    std::remove(work_.c_str());  // what an interrupted export left
    out_ = std::fopen(work_.c_str(), "wbx");
    if (!out_) {
      Problem = work_ + ": " + std::strerror(errno);
      work_.clear();
      return false;
    }
    // A file replaced keeps its permissions.
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0) ::fchmod(fileno(out_), old.st_mode & 07777);
    return true;
  }
  std::string Buffer;
  // Buffer, then Text, sent.
  bool Send(const std::string& Text) {
    if (!Send()) return false;
    if (!Text.empty() && std::fwrite(Text.data(), 1, Text.size(), out_) != Text.size()) failed_ = true;
    return !failed_;
  }
  bool Send() {
    if (!Buffer.empty() && std::fwrite(Buffer.data(), 1, Buffer.size(), out_) != Buffer.size()) failed_ = true;
    Buffer.clear();
    return !failed_;
  }
  bool Finish(std::string& Problem) {
    Send();
    if (std::fflush(out_) != 0) failed_ = true;
    if (out_ == stdout || work_.empty()) {
      const int error = errno;
      const bool standard = out_ == stdout;
      if (!standard && std::fclose(out_) != 0 && !failed_) failed_ = true;
      if (failed_) Problem = (standard ? std::string("standard output") : file_) + ": " + std::strerror(error);
      out_ = nullptr;
      return !failed_;
    }
    if (!failed_ && fsync(fileno(out_)) != 0) failed_ = true;
    const int error = errno;
    std::fclose(out_);
    out_ = nullptr;
    if (failed_ || std::rename(work_.c_str(), target_.c_str()) != 0) {
      Problem = file_ + ": " + std::strerror(failed_ ? error : errno);
      std::remove(work_.c_str());
      return false;
    }
    TheFileEnv().SyncDirectory(DirectoryOf(target_));
    return true;
  }

 private:
  std::string file_;
  std::vector<std::string> keep_;
  std::string target_;
  std::string work_;
  std::FILE* out_ = nullptr;
  bool failed_ = false;
};

// A JSON number for a stored number (already known to be one): no "+", no
// leading zeros, a digit on each side of the point.
void AppendJsonNumber(std::string& Out, std::string_view Text) {
  std::size_t i = 0;
  if (Text[i] == '+' || Text[i] == '-') {
    if (Text[i] == '-') Out += '-';
    ++i;
  }
  std::size_t digits = i;
  while (digits < Text.size() && Text[digits] >= '0' && Text[digits] <= '9') ++digits;
  std::size_t first = i;
  while (first + 1 < digits && Text[first] == '0') ++first;
  if (first == digits) Out += '0';
  else Out.append(Text, first, digits - first);
  i = digits;
  if (i < Text.size() && Text[i] == '.') {
    ++i;
    std::size_t end = i;
    while (end < Text.size() && Text[end] >= '0' && Text[end] <= '9') ++end;
    if (end > i) Out.append(".").append(Text, i, end - i);
    i = end;
  }
  if (i < Text.size()) Out.append(Text, i, std::string::npos);  // the exponent
}

// A memo's text as one string: the store's lines joined again, a soft
// line end (a wrap) to nothing, a hard one to LF.
void MemoPlainText(dBaseFile& Table, const std::string& BlockText, std::string& Out) {
  Out.clear();
  Table.MemoGet(BlockText);
  for (const LineNode* line = Table.MemoText.FirstLine; line; line = line->Next) {
    Out += line->Text;
    if (line->Next ? line->LineEnd != SoftReturn : Table.MemoText.TrailingReturn) Out += '\n';
  }
}

struct Column {
  int16_t Field;
  char Type;
  dBaseFile::FieldPlace Place;
  std::string Name;  // UTF-8
};

// A memo value that could not be read: its record and column, and why.
using MemoTrouble = std::function<void(int32_t Record, const Column& C, const std::string& Why)>;

class RecordWriter {
 public:
  // Reports counts the engine's reports while memos are read (on this
  // thread); Trouble hears of each memo value exported empty for want of
  // its memo. Both may be left out where no memo is read.
  RecordWriter(dBaseFile& Table, const std::vector<Column>& Columns, DataCommand::Format Form, bool Deleted,
               const CodePage& Page, const BatchReports* Reports = nullptr, MemoTrouble Trouble = {})
      : table_(Table), columns_(Columns), json_(Form != DataCommand::Format::Csv),
        array_(Form == DataCommand::Format::Json), deleted_(Deleted), page_(Page), reports_(Reports),
        trouble_(std::move(Trouble)) {}

  // In a JSON array the first record written takes no comma before it; a
  // writer of a later piece of the records starts past the first.
  void StartPastTheFirst() { first_ = false; }

  // The values that held bytes no character of the page, sent as U+FFFD.
  int64_t Placeholders() const { return placeholders_; }
  // The memo values exported empty, and the engine's reports they caused.
  int64_t UnreadMemos() const { return unreadMemos_; }
  int MemoReports() const { return memoReports_; }

  void Header(std::string& Out) {
    if (array_) Out += '[';
    if (json_) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) Out += ',';
      CsvAppendValue(Out, columns_[i].Name);
    }
    if (deleted_) Out.append(columns_.empty() ? "" : ",").append(DeletedColumn);
    Out += "\r\n";
  }

  // Number is the record's number, for what is said of its memos.
  // The end of the output: the array's close.
  void Footer(std::string& Out) {
    if (array_) Out += "\n]\n";
  }

  void Record(const uint8_t* Bytes, std::string& Out, int32_t Number = 0) {
    if (array_) Out += first_ ? "\n" : ",\n";
    first_ = false;
    if (json_) Out += '{';
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Column& c = columns_[i];
      std::string_view stored(reinterpret_cast<const char*>(Bytes) + c.Place.From, c.Place.Length);
      char type = c.Type;
      if (!FieldBytesAreText(table_, c.Field)) {
        // A value kept in binary (I, Y, T, B, V, a binary memo pointer): its
        // value text, a number or a text as its key type says; null is none.
        binaryText_ = FieldValueTextIn(table_, c.Field, Bytes);
        stored = binaryText_;
        if (c.Type != 'M') type = FieldKeyType(table_, c.Field) == 'N' ? 'N' : 'C';
      }
      if (FieldIsNullIn(table_, c.Field, Bytes)) {
        value_.What = OutValue::Kind::None;
      } else if (c.Type == 'M' && table_.HasMemo) {
        if (std::string why; ReadMemo(std::string(stored), why)) {
          ExportValue('M', memo_, page_, value_);
        } else {
          // The rest of the export goes on; the value is said and left empty.
          ++unreadMemos_;
          if (trouble_) trouble_(Number, c, why);
          ExportValue('M', {}, page_, value_);
        }
      } else {
        ExportValue(type, stored, page_, value_);
      }
      if (value_.Placeholders) ++placeholders_;
      if (json_) {
        if (i > 0) Out += ',';
        JsonAppendString(Out, c.Name);
        Out += ':';
        Json(Out);
      } else {
        if (i > 0) Out += ',';
        Csv(Out);
      }
    }
    if (deleted_) {
      const bool deleted = Bytes[0] == '*';
      if (json_) Out.append(columns_.empty() ? "\"" : ",\"").append(DeletedColumn).append("\":");
      else if (!columns_.empty()) Out += ',';
      Out += deleted ? "true" : "false";
    }
    Out += array_ ? "}" : json_ ? "}\n" : "\r\n";
  }

 private:
  // The memo text a pointer leads to, into memo_; false, with why, when it
  // leads to no memo (a pointer that is no block number, a memo the store
  // cannot read, reported by the engine).
  bool ReadMemo(const std::string& Pointer, std::string& Why) {
    memo_.clear();
    const std::string text = TrimLeft(TrimRight(Pointer));
    if (MemoBlockNumber(Pointer) == 0 && text.find_first_not_of('0') != std::string::npos) {
      Why = "its memo pointer \"" + text + "\" is no block number";
      return false;
    }
    const int before = reports_ ? reports_->Failures() : 0;
    MemoPlainText(table_, Pointer, memo_);
    const int reported = reports_ ? reports_->Failures() - before : 0;
    if (reported == 0) return true;
    memoReports_ += reported;
    Why = "its memo at block " + std::to_string(MemoBlockNumber(Pointer)) + " cannot be read";
    return false;
  }

  void Json(std::string& Out) {
    switch (value_.What) {
      case OutValue::Kind::None: Out += "null"; break;
      case OutValue::Kind::Logical: Out += value_.Truth ? "true" : "false"; break;
      case OutValue::Kind::Number: AppendJsonNumber(Out, value_.Text); break;
      case OutValue::Kind::Text: JsonAppendString(Out, value_.Text); break;
    }
  }
  void Csv(std::string& Out) {
    switch (value_.What) {
      case OutValue::Kind::None: break;
      case OutValue::Kind::Logical: Out += value_.Truth ? "true" : "false"; break;
      case OutValue::Kind::Number:
      case OutValue::Kind::Text: CsvAppendValue(Out, value_.Text); break;
    }
  }

  dBaseFile& table_;
  const std::vector<Column>& columns_;
  const bool json_, array_, deleted_;
  bool first_ = true;
  const CodePage& page_;
  const BatchReports* reports_;
  MemoTrouble trouble_;
  OutValue value_;
  std::string memo_;
  std::string binaryText_;  // a binary-kept value's text, its room reused
  int64_t placeholders_ = 0;
  int64_t unreadMemos_ = 0;
  int memoReports_ = 0;
};

// The records of a table without memos to read are formatted on worker
// threads, a piece at a time: the program's thread copies each piece's
// records out of the file buffer and writes the pieces' text in their order.
constexpr std::size_t PieceBytes = 1 << 18;
constexpr int32_t PieceRecords = 8192;
constexpr std::size_t MostWorkers = 4;

struct Piece {
  std::vector<uint8_t> Records;
  int32_t Count = 0;
  std::string Out;
  int64_t Placeholders = 0;
  std::future<void> Done;
};

class PieceWriter {
 public:
  PieceWriter(dBaseFile& Table, const std::vector<Column>& Columns, DataCommand::Format Form, bool Deleted,
              const CodePage& Page, ExportOutput& Output)
      : table_(Table), columns_(Columns), form_(Form), deleted_(Deleted), page_(Page), output_(Output),
        pool_(WorkerPool::Spare(MostWorkers)), piece_(std::make_unique<Piece>()) {}
  ~PieceWriter() {
    for (auto& p : flight_) p->Done.wait();
  }
  // One record to go out; false when writing failed.
  bool Add(const uint8_t* Bytes) {
    piece_->Records.insert(piece_->Records.end(), Bytes, Bytes + table_.RecordLength);
    ++piece_->Count;
    if (piece_->Records.size() < PieceBytes && piece_->Count < PieceRecords) return true;
    return Submit();
  }
  // RecordWriter::Placeholders of the pieces written.
  int64_t Placeholders() const { return placeholders_; }
  // The rest written; false when writing failed.
  bool Finish() {
    bool ok = piece_->Count == 0 || Submit();
    while (ok && !flight_.empty()) ok = WriteFront();
    return ok;
  }

 private:
  bool Submit() {
    Piece* p = piece_.get();
    const bool first = !submitted_;
    submitted_ = true;
    p->Done = pool_.Submit([this, p, first] {
      RecordWriter writer(table_, columns_, form_, deleted_, page_);
      if (!first) writer.StartPastTheFirst();
      const auto size = static_cast<std::size_t>(table_.RecordLength);
      for (int32_t i = 0; i < p->Count; ++i) writer.Record(p->Records.data() + static_cast<std::size_t>(i) * size, p->Out);
      p->Placeholders = writer.Placeholders();
    });
    flight_.push_back(std::move(piece_));
    piece_ = std::make_unique<Piece>();
    // A few pieces in flight: the workers stay busy, the memory small.
    while (flight_.size() > 2 * pool_.Threads() + 1)
      if (!WriteFront()) return false;
    return true;
  }
  bool WriteFront() {
    Piece& p = *flight_.front();
    p.Done.wait();
    const bool sent = output_.Send(p.Out);
    placeholders_ += p.Placeholders;
    flight_.pop_front();
    return sent;
  }

  dBaseFile& table_;
  const std::vector<Column>& columns_;
  const DataCommand::Format form_;
  const bool deleted_;
  bool submitted_ = false;  // a piece of records has gone to the workers
  const CodePage& page_;
  ExportOutput& output_;
  WorkerPool pool_;
  std::unique_ptr<Piece> piece_;
  std::deque<std::unique_ptr<Piece>> flight_;
  int64_t placeholders_ = 0;
};

}  // namespace

namespace {

// Two fields of one name (a table of another program may hold them) go out
// as NAME and NAME_2 (NAME_3, ...: the first suffix no other column has),
// so that every column of the file names one field when it is read back.
void NameColumnsApart(std::vector<Column>& Columns) {
  const auto taken = [&](const std::string& Name, std::size_t Before) {
    for (std::size_t j = 0; j < Before; ++j)
      if (SameIgnoringCase(Columns[j].Name, Name)) return true;
    return false;
  };
  std::vector<std::string> original;
  for (const Column& c : Columns) original.push_back(c.Name);
  for (std::size_t i = 1; i < Columns.size(); ++i) {
    if (!taken(Columns[i].Name, i)) continue;
    for (int n = 2;; ++n) {
      const std::string name = original[i] + "_" + std::to_string(n);
      const bool elsewhere = std::any_of(original.begin(), original.end(), [&](const std::string& O) { return SameIgnoringCase(O, name); });
      if (!elsewhere && !taken(name, i)) {
        Columns[i].Name = name;
        break;
      }
    }
  }
}

}  // namespace

int ExportCommand(const DataCommand& Command) {
  BatchReports reports;
  BatchTable table(Command.Table, Command.TableExtension);
  const std::string file = BaseNameOf(ResolveExisting(table.FileName));  // as on disk
  const CodePage page = DataCodePage(Command.CodePage, Command.Table, table);
  SetTextCodePage(page);  // memo texts are read in it
  table.TableOpen();
  table.SetMemoWidth(WidestMemoLine);
  if (reports.Failures() > 0) return DataFail(file + ": not exported");

  std::vector<Column> columns;
  const auto add = [&](int16_t n) {
    std::string name;
    AppendAsUtf8(name, table.FieldNames[static_cast<std::size_t>(n - 1)], page);
    columns.push_back({n, table.FieldList[static_cast<std::size_t>(n - 1)].FieldType, table.PlaceOf(n), name});
  };
  if (Command.Fields.empty()) {
    for (int16_t n = 1; n <= table.FieldCount; ++n) add(n);
  } else {
    for (const std::string& name : Command.Fields) {
      const int16_t n = table.FieldNumberOf(name);
      if (n == 0) return DataFail(file + ": no field " + name);
      add(n);
    }
  }
  NameColumnsApart(columns);
  // Memos are read through the table, on this thread: with memo columns
  // the records are formatted here, one by one.
  const bool memos = table.HasMemo && std::any_of(columns.begin(), columns.end(), [](const Column& C) { return C.Type == 'M'; });
  if (memos && MemoFileMissing(table))
    return DataFail(file + ": not exported: its memo file " + BaseNameOf(table.MemoFile.Name) + " " +
                    MemoFileAbsence(table));
  if (!Command.Index.empty()) {
    table.IndexAttachFile(Command.Index);
    if (!table.IndexActive) return DataFail(file + ": not exported, the index " + Command.Index + " did not open");
  }

  std::unique_ptr<RecordCondition> where;
  if (!WhereCondition(table, Command.Where, where)) return 1;

  ExportOutput output(Command.File, TableOwnFiles(table, true));
  std::string problem;
  if (!output.Open(problem)) return DataFail(problem);
  const DataCommand::Format form = FormatFor(Command);
  // Each memo value that cannot be read is said, with its record and field.
  constexpr int64_t MemosNamed = 50;
  int64_t said = 0;
  const auto trouble = [&](int32_t Record, const Column& C, const std::string& Why) {
    if (++said <= MemosNamed)
      std::fprintf(stderr, "rovana: %s: record %d, field %s: %s; exported empty\n", file.c_str(), Record, C.Name.c_str(),
                   Why.c_str());
  };
  RecordWriter writer(table, columns, form, Command.Deleted, page, &reports, trouble);
  writer.Header(output.Buffer);
  std::unique_ptr<PieceWriter> pieces;
  if (!memos) pieces = std::make_unique<PieceWriter>(table, columns, form, Command.Deleted, page, output);
  const int32_t total = table.RecordCount;
  table.ReportProgress(-1, ExportProgressKind, total);
  bool sent = true;
  // Failures beyond those of memos that could not be read stop the export.
  const auto failed = [&] { return reports.Failures() > writer.MemoReports(); };
  const auto visit = [&](int32_t Done, int32_t Number, const uint8_t* Bytes) {
    table.ReportProgress(1, Done, total);
    if (StopRequested()) return sent = false;
    if (!Command.Deleted && Bytes[0] == '*') return true;
    if (where && !where->Test(Bytes, Number)) return true;
    if (pieces) return sent = pieces->Add(Bytes);
    writer.Record(Bytes, output.Buffer, Number);
    if (output.Buffer.size() >= FlushAt) sent = output.Send();
    return sent && !failed();
  };
  if (table.IndexActive) {
    int32_t done = 0;
    for (table.RecordGet(TopRecord); !table.AtEnd && sent; table.RecordGet(NextRecord)) {
      if (!visit(++done, table.RecordNumber, table.RecordBuffer.data())) break;
      if (failed()) break;
    }
  } else {
    table.EachRecordInPlace([&](int32_t N, const uint8_t* Bytes) { return visit(N, N, Bytes); });
  }
  if (pieces && sent) sent = pieces->Finish();
  const int64_t placeholders = writer.Placeholders() + (pieces ? pieces->Placeholders() : 0);
  pieces.reset();
  table.ReportProgress(0, 0, 0);
  // A stop leaves no file: the work file goes with the output.
  if (StopRequested()) return Stopped(file + ": not exported; nothing written");
  if (failed()) return DataFail(file + ": not exported");
  writer.Footer(output.Buffer);
  if (!output.Finish(problem)) return DataFail(problem);
  // A warning: the values went out, each such byte as U+FFFD.
  if (placeholders > 0)
    std::fprintf(stderr, "rovana: %s: %lld %s bytes that are no %s text; exported with U+FFFD in their place\n",
                 file.c_str(), static_cast<long long>(placeholders), placeholders == 1 ? "value holds" : "values hold",
                 page.IsUtf8() ? "UTF-8" : page.Name().c_str());
  if (writer.UnreadMemos() > 0)
    return DataFail(file + ": exported, but " + std::to_string(writer.UnreadMemos()) +
                    (writer.UnreadMemos() == 1 ? " memo" : " memos") + " could not be read and went out empty");
  return 0;
}
