#include "app/ExportCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <memory>

#include "app/BatchOperations.h"
#include "app/BatchTable.h"
#include "platform/StopRequest.h"
#include "app/DataTable.h"
#include "app/DataValues.h"
#include "files/PlatformFile.h"
#include "table/dBaseFile.h"
#include "util/Csv.h"
#include "util/JsonLine.h"
#include "util/WorkerPool.h"

namespace {

constexpr std::size_t FlushAt = 1 << 20;
constexpr int16_t WidestMemoLine = 252;
const char* const DeletedColumn = "_deleted";

// Where the export goes: standard output, or a work file beside FILE that
// takes FILE's place by a rename once it is complete (an interrupted export
// never leaves half a file under FILE's name).
class ExportOutput {
 public:
  explicit ExportOutput(const std::string& File) : file_(File) {}
  ~ExportOutput() {
    if (out_ && out_ != stdout) {
      std::fclose(out_);
      std::remove(work_.c_str());
    }
  }
  bool Open(std::string& Problem) {
    if (file_ == "-") {
      out_ = stdout;
      return true;
    }
    // A link stays a link: the file it leads to is replaced.
    target_ = FollowLinks(NativePath(file_));
    work_ = SideName(target_, ".export-new");
    std::remove(work_.c_str());  // what an interrupted export left
    out_ = std::fopen(work_.c_str(), "wbx");
    if (!out_) {
      Problem = work_ + ": " + std::strerror(errno);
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
    if (out_ == stdout) {
      if (failed_) Problem = "standard output: " + std::string(std::strerror(errno));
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

class RecordWriter {
 public:
  RecordWriter(dBaseFile& Table, const std::vector<Column>& Columns, bool Json, bool Deleted, const CodePage& Page)
      : table_(Table), columns_(Columns), json_(Json), deleted_(Deleted), page_(Page) {}

  void Header(std::string& Out) {
    if (json_) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) Out += ',';
      CsvAppendValue(Out, columns_[i].Name);
    }
    if (deleted_) Out.append(columns_.empty() ? "" : ",").append(DeletedColumn);
    Out += "\r\n";
  }

  void Record(const uint8_t* Bytes, std::string& Out) {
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
        MemoPlainText(table_, std::string(stored), memo_);
        ExportValue('M', memo_, page_, value_);
      } else {
        ExportValue(type, stored, page_, value_);
      }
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
    Out += json_ ? "}\n" : "\r\n";
  }

 private:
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
  const bool json_, deleted_;
  const CodePage& page_;
  OutValue value_;
  std::string memo_;
  std::string binaryText_;  // a binary-kept value's text, its room reused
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
  std::future<void> Done;
};

class PieceWriter {
 public:
  PieceWriter(dBaseFile& Table, const std::vector<Column>& Columns, bool Json, bool Deleted, const CodePage& Page,
              ExportOutput& Output)
      : table_(Table), columns_(Columns), json_(Json), deleted_(Deleted), page_(Page), output_(Output),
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
  // The rest written; false when writing failed.
  bool Finish() {
    bool ok = piece_->Count == 0 || Submit();
    while (ok && !flight_.empty()) ok = WriteFront();
    return ok;
  }

 private:
  bool Submit() {
    Piece* p = piece_.get();
    p->Done = pool_.Submit([this, p] {
      RecordWriter writer(table_, columns_, json_, deleted_, page_);
      const auto size = static_cast<std::size_t>(table_.RecordLength);
      for (int32_t i = 0; i < p->Count; ++i) writer.Record(p->Records.data() + static_cast<std::size_t>(i) * size, p->Out);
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
    flight_.pop_front();
    return sent;
  }

  dBaseFile& table_;
  const std::vector<Column>& columns_;
  const bool json_, deleted_;
  const CodePage& page_;
  ExportOutput& output_;
  WorkerPool pool_;
  std::unique_ptr<Piece> piece_;
  std::deque<std::unique_ptr<Piece>> flight_;
};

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
  if (!Command.Index.empty()) {
    table.IndexAttachFile(Command.Index);
    if (!table.IndexActive) return DataFail(file + ": not exported, the index " + Command.Index + " did not open");
  }

  ExportOutput output(Command.File);
  std::string problem;
  if (!output.Open(problem)) return DataFail(problem);
  const bool json = FormatFor(Command) == DataCommand::Format::JsonLines;
  RecordWriter writer(table, columns, json, Command.Deleted, page);
  writer.Header(output.Buffer);
  // Memos are read through the table, on this thread: with memo columns
  // the records are formatted here, one by one.
  const bool memos = table.HasMemo && std::any_of(columns.begin(), columns.end(), [](const Column& C) { return C.Type == 'M'; });
  std::unique_ptr<PieceWriter> pieces;
  if (!memos) pieces = std::make_unique<PieceWriter>(table, columns, json, Command.Deleted, page, output);
  const int32_t total = table.RecordCount;
  table.ReportProgress(-1, ExportProgressKind, total);
  bool sent = true;
  const auto visit = [&](int32_t N, const uint8_t* Bytes) {
    table.ReportProgress(1, N, total);
    if (StopRequested()) return sent = false;
    if (!Command.Deleted && Bytes[0] == '*') return true;
    if (pieces) return sent = pieces->Add(Bytes);
    writer.Record(Bytes, output.Buffer);
    if (output.Buffer.size() >= FlushAt) sent = output.Send();
    return sent;
  };
  if (table.IndexActive) {
    int32_t done = 0;
    for (table.RecordGet(TopRecord); !table.AtEnd && sent; table.RecordGet(NextRecord)) {
      if (!visit(++done, table.RecordBuffer.data())) break;
      if (reports.Failures() > 0) break;
    }
  } else {
    table.EachRecordInPlace(visit);
  }
  if (pieces && sent) sent = pieces->Finish();
  pieces.reset();
  table.ReportProgress(0, 0, 0);
  // A stop leaves no file: the work file goes with the output.
  if (StopRequested()) return Stopped(file + ": not exported; nothing written");
  if (reports.Failures() > 0) return DataFail(file + ": not exported");
  if (!output.Finish(problem)) return DataFail(problem);
  return 0;
}
