#include "app/ImportCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/BatchOperations.h"
#include "app/BatchTable.h"
#include "app/CreateCommand.h"
#include "app/DataTable.h"
#include "app/DataValues.h"
#include "app/ImportPieces.h"
#include "app/ImportSource.h"
#include "app/ImportStructure.h"
#include "app/ProgressPace.h"
#include "files/PlatformFile.h"
#include "platform/Platform.h"
#include "platform/StopRequest.h"
#include "table/AppendUndo.h"
#include "table/MemoBlocks.h"
#include "table/FieldTypes.h"
#include "table/RecordBatch.h"
#include "table/TableCreate.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ProblemsShown = 20;
constexpr std::size_t ChunkBytes = 1 << 16;
constexpr int NoField = -1;
constexpr int DeletionColumn = -2;
const char* const DeletedColumn = ImportDeletedColumn;

// The fields the rows go into, in the table's order, and where they lie
// in a record.
struct Target {
  std::vector<InField> Fields;
  std::vector<std::string> Names;  // in the code page
  std::vector<std::size_t> Offsets;
  std::size_t RecordLength = 1;
  std::vector<uint8_t> Blank;      // a new record's bytes (Visual FoxPro: 00h in binary fields and _NullFlags)
  std::size_t NullFlagsAt = 0;     // where _NullFlags lies in a record
};

// The checked rows as records, kept in a scratch file between the check and
// the append, so that each row is read and converted once. Read one by one
// (JSON Lines, a table with memo fields, a file with problems): each
// record's bytes (memo fields blank), then for each memo field the length
// of its text (4 bytes) and the text; made on the workers (HeldRecords):
// the records' bytes only. The file lies beside the table (the disk that is
// to take the records anyway) and has no name once it is open.
class Spool {
 public:
  explicit Spool(const std::string& Path) {
    std::remove(Path.c_str());  // what an interrupted import left
    file_ = std::fopen(Path.c_str(), "wb+x");
    if (file_) std::remove(Path.c_str());
  }
  ~Spool() {
    if (file_) std::fclose(file_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  bool Ok() const { return file_ != nullptr && !failed_; }
  void Put(const void* Bytes, std::size_t Count) {
    if (Ok() && std::fwrite(Bytes, 1, Count, file_) != Count) failed_ = true;
  }
  void PutText(const std::string& Text) {
    const auto n = static_cast<uint32_t>(Text.size());
    Put(&n, sizeof n);
    Put(Text.data(), Text.size());
  }
  void Rewind() {
    if (file_ && std::fflush(file_) != 0) failed_ = true;
    if (file_) std::rewind(file_);
  }
  bool Get(void* Bytes, std::size_t Count) { return Ok() && std::fread(Bytes, 1, Count, file_) == Count; }
  bool GetText(std::string& Text) {
    uint32_t n = 0;
    if (!Get(&n, sizeof n)) return false;
    Text.resize(n);
    return n == 0 || Get(Text.data(), n);
  }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Which field each column fills (NoField, DeletionColumn, or its index).
struct Mapping {
  std::vector<int> FieldOf;
  std::vector<std::string> Extra;  // the columns without a field
  bool Positional = false;         // a structure chosen from the columns: column i is field i
  std::vector<bool> Filled;        // by field: a column fills it
  int Deletions = 0;               // the columns that mark a record deleted
};

class Problems {
 public:
  void Add(const std::string& Text) {
    if (shown_.size() < ProblemsShown) shown_.push_back(Text);
    ++count_;
    if (!IsCodePageProblem(Text)) otherKinds_ = true;
  }
  int64_t Count() const { return count_; }
  // Page is the code page the values were converted to; Creating, that the
  // table is to be made (in that page, for want of --codepage).
  void Print(const std::string& File, const std::string& Table, const CodePage& Page, bool Creating) const {
    std::fprintf(stderr, "rovana: %s: %lld %s, nothing imported into %s:\n", File.c_str(),
                 static_cast<long long>(count_), count_ == 1 ? "problem" : "problems", Table.c_str());
    for (const std::string& p : shown_) std::fprintf(stderr, "  %s\n", p.c_str());
    if (count_ > static_cast<int64_t>(shown_.size()))
      std::fprintf(stderr, "  ... and %lld more\n", static_cast<long long>(count_ - static_cast<int64_t>(shown_.size())));
    // Refused for the code page alone: say which pages would hold the text.
    if (count_ > 0 && !otherKinds_)
      std::fprintf(stderr, Creating ? "  Each is a character %s lacks: --codepage UTF-8 or --codepage 1252 makes the new table in a page that has it.\n"
                                    : "  Each is a character %s lacks; where the table's text is in another page, name it (--codepage UTF-8, --codepage 1252).\n",
                   Page.Name().c_str());
  }

 private:
  std::vector<std::string> shown_;
  int64_t count_ = 0;
  bool otherKinds_ = false;  // a problem that is not a character the page lacks
};

// The file to read, from its start; standard input is first kept in a
// scratch file, since the rows are read twice.
class ImportInput {
 public:
  explicit ImportInput(const std::string& File) : file_(File) {}
  ~ImportInput() {
    if (in_) std::fclose(in_);
  }
  bool Open(std::string& Problem) {
    if (file_ != "-") {
      in_ = std::fopen(NativePath(file_).c_str(), "rb");
      if (!in_) Problem = file_ + ": " + std::strerror(errno);
      return in_ != nullptr;
    }
    in_ = std::tmpfile();
    if (!in_) {
      Problem = std::string("a scratch file for standard input: ") + std::strerror(errno);
      return false;
    }
    char bytes[1 << 16];
    for (std::size_t n; (n = std::fread(bytes, 1, sizeof bytes, stdin)) > 0;)
      if (std::fwrite(bytes, 1, n, in_) != n) {
        Problem = std::string("a scratch file for standard input: ") + std::strerror(errno);
        return false;
      }
    return true;
  }
  std::FILE* Rewound() {
    std::rewind(in_);
    return in_;
  }

 private:
  std::string file_;
  std::FILE* in_ = nullptr;
};

std::string Where(const ImportSource& Source, bool Json, std::size_t Column) {
  std::string w = "line " + std::to_string(Source.Line);
  if (Column < Source.Columns.size())
    w += Json ? ", " + Source.Columns[Column] : ", column " + std::to_string(Column + 1) + " (" + Source.Columns[Column] + ")";
  return w;
}

// The check's progress, one line on standard error when it is a terminal:
// the rows checked so far (how many there are is known only at the end).
class CheckProgress {
 public:
  explicit CheckProgress(const std::string& File) : file_(File), terminal_(isatty(STDERR_FILENO) == 1) {
    if (terminal_) pace_.Start(SteadyMilliseconds());
  }
  void Row(int64_t N) {
    if (terminal_ && pace_.DrawDue() && pace_.ShowDue(SteadyMilliseconds())) Show("row " + std::to_string(N));
  }
  void Done(int64_t Rows) {
    if (!terminal_) return;
    Show(std::to_string(Rows) + (Rows == 1 ? " row" : " rows"));
    std::fputc('\n', stderr);
  }

 private:
  void Show(const std::string& Text) {
    std::fprintf(stderr, "\rChecking %s: %s\x1b[K", file_.c_str(), Text.c_str());
    std::fflush(stderr);
  }
  std::string file_;
  bool terminal_;
  ProgressPace pace_;
};

// The columns not matched yet (JSON Lines adds columns as keys are met)
// matched to the fields: by name as stored, else whatever the case of A-Z;
// by position for a structure chosen from the columns themselves.
void MapColumns(const std::vector<std::string>& Columns, const Target& Into, const CodePage& Page, Mapping& Map) {
  for (std::size_t c = Map.FieldOf.size(); c < Columns.size(); ++c) {
    const std::string& column = Columns[c];
    int field = NoField;
    if (SameIgnoringCase(column, DeletedColumn)) {
      field = DeletionColumn;
      ++Map.Deletions;
    } else if (Map.Positional) {
      field = static_cast<int>(c - static_cast<std::size_t>(Map.Deletions));
    } else {
      std::string name, why;
      ToCodePage(column, Page, false, name, why);
      for (std::size_t f = 0; f < Into.Names.size() && field == NoField; ++f)
        if (Into.Names[f] == name) field = static_cast<int>(f);
      for (std::size_t f = 0; f < Into.Names.size() && field == NoField; ++f)
        if (SameIgnoringCase(Into.Names[f], name)) field = static_cast<int>(f);
    }
    if (field >= static_cast<int>(Into.Fields.size())) field = NoField;
    Map.Filled.resize(Into.Fields.size());
    if (field >= 0 && Map.Filled[static_cast<std::size_t>(field)]) field = NoField;  // a second column for one field
    if (field >= 0) Map.Filled[static_cast<std::size_t>(field)] = true;
    if (field == NoField) Map.Extra.push_back(column);
    Map.FieldOf.push_back(field);
  }
}

// Every row checked and, while none has a problem, put into Out as a
// record; the columns' mapping made on the way. The number of rows.
int64_t CheckRows(std::FILE* In, bool Json, const Target& Into, const CodePage& Page, Mapping& Map,
                  Problems& Found, std::string& HeaderProblem, Spool& Out, CheckProgress& Progress) {
  auto source = MakeImportSource(In, Json);
  int64_t rows = 0;
  std::string stored, problem;
  std::vector<uint8_t> record(Into.RecordLength);
  std::vector<std::string> memos(Into.Fields.size());
  bool varying = false;
  if (!source->HeaderProblem.empty()) {
    HeaderProblem = source->HeaderProblem;
    return 0;
  }
  MapColumns(source->Columns, Into, Page, Map);
  while (!StopRequested() && source->Next()) {
    Progress.Row(++rows);
    if (!source->Problem.empty()) {
      Found.Add(RowProblemText(*source));
      continue;
    }
    MapColumns(source->Columns, Into, Page, Map);
    if (Into.Blank.size() == record.size()) record = Into.Blank;
    else std::fill(record.begin(), record.end(), ' ');
    for (std::string& m : memos) m.clear();
    for (std::size_t k = 0; k < source->Given.size(); ++k) {
      const std::size_t c = source->Given[k];
      const int f = Map.FieldOf[c];
      if (f == NoField) continue;
      char letter = ' ';
      if (f == DeletionColumn) {
        if (LogicalValue(source->Values[c], letter)) record[0] = letter == 'T' ? '*' : ' ';
        else if (!source->Values[c].empty())
          Found.Add(Where(*source, Json, c) + ": \"" + source->Values[c] + "\" is not a logical (true or false)");
        continue;
      }
      const auto i = static_cast<std::size_t>(f);
      const InField& field = Into.Fields[i];
      if (ImportIsNull(field, source->Values[c], source->Nulls[k])) {
        SetNullFlagsBit(record.data() + Into.NullFlagsAt, field.NullBit, true);  // its bytes stay blank
      } else if (!ImportValue(field, source->Values[c], Page, stored, problem, &varying)) {
        Found.Add(Where(*source, Json, c) + ": " + problem);
      } else if (field.Type == 'M') {
        memos[i] = stored;
      } else {
        CopyBytes(record.data() + Into.Offsets[i], stored.data(),
                  std::min<std::size_t>(stored.size(), static_cast<std::size_t>(field.Length)));
        SetNullFlagsBit(record.data() + Into.NullFlagsAt, field.VaryingBit, varying);
      }
    }
    if (Found.Count() > 0) continue;  // nothing will be appended: no more records are kept
    Out.Put(record.data(), record.size());
    for (std::size_t i = 0; i < Into.Fields.size(); ++i)
      if (Into.Fields[i].Type == 'M') Out.PutText(memos[i]);
  }
  if (source->ReadFailed()) HeaderProblem = "the file could not be read to its end";
  return rows;
}

// The columns and fields that do not meet, in one message; empty when they all do.
std::string MismatchText(const Target& Into, const Mapping& Map, const CodePage& Page, bool IgnoreExtra,
                         bool MissingBlank) {
  std::string missing;
  for (std::size_t f = 0; f < Into.Names.size() && !MissingBlank; ++f) {
    if (f < Map.Filled.size() && Map.Filled[f]) continue;
    if (!missing.empty()) missing += ", ";
    AppendAsUtf8(missing, Into.Names[f], Page);
  }
  std::string extra;
  if (!IgnoreExtra)
    for (const std::string& e : Map.Extra) extra += (extra.empty() ? "" : ", ") + e;
  std::string text;
  if (!extra.empty()) text = "columns without a field: " + extra;
  if (!missing.empty()) text += (text.empty() ? "" : "; ") + std::string("fields without a column: ") + missing;
  if (!extra.empty()) text += " (--ignore-extra passes over the columns without a field)";
  if (!missing.empty()) text += " (--missing blank leaves them blank)";
  return text;
}

// The records kept by the check appended, their memos first. False when a
// write failed.
bool AppendRows(Spool& From, const Target& Into, dBaseFile& Table, int64_t Total) {
  const auto size = static_cast<std::size_t>(Table.RecordLength);
  std::vector<uint8_t> chunk;
  chunk.reserve(ChunkBytes + size);
  std::string memo;
  int32_t rows = 0;
  const auto flush = [&] {
    const bool ok = RecordsAppend(Table, chunk.data(), static_cast<int32_t>(chunk.size() / size));
    chunk.clear();
    return ok;
  };
  From.Rewind();
  Table.ReportProgress(-1, ImportProgressKind, static_cast<int32_t>(std::min<int64_t>(Total, INT32_MAX)));
  for (int64_t n = 0; n < Total; ++n) {
    const std::size_t at = chunk.size();
    chunk.resize(at + size);
    if (!From.Get(chunk.data() + at, size)) return false;
    for (std::size_t i = 0; i < Into.Fields.size(); ++i) {
      if (Into.Fields[i].Type != 'M') continue;
      if (!From.GetText(memo)) return false;
      if (memo.empty()) continue;  // no text, no memo: the field stays blank
      const int32_t first = MemoBlockNumber(MemoAppend(Table, memo));
      if (first == 0) return false;  // the memo was not stored (reported)
      MemoPointerBytes(Into.Fields[i], first, reinterpret_cast<char*>(chunk.data() + at + Into.Offsets[i]));
    }
    Table.ReportProgress(1, ++rows, 0);
    if (StopRequested() || (chunk.size() >= ChunkBytes && !flush())) return false;
  }
  const bool ok = chunk.empty() || flush();
  Table.ReportProgress(0, 0, 0);
  return ok;
}

// The way on worker threads (app/ImportPieces) for In, when it can take
// it: a CSV file whose header row reads cleanly and whose columns meet the
// fields, a table without memo fields. Otherwise, or at any problem of a
// row, the rows are read one by one and the problems worded.
bool PiecesPlan(std::FILE* In, const Target& Into, const CodePage& Page, Mapping& Map, bool IgnoreExtra, bool MissingBlank,
                PieceTarget& Plan, int64_t& From) {
  // Memo fields, and a Visual FoxPro record's binary fields and null flags.
  for (const InField& f : Into.Fields)
    if (f.Type == 'M' || f.Vfp) return false;
  std::vector<std::string> columns;
  if (!CsvHeaderRow(In, columns, From)) return false;
  Mapping map = Map;
  MapColumns(columns, Into, Page, map);
  if (!MismatchText(Into, map, Page, IgnoreExtra, MissingBlank).empty()) return false;
  Plan.Fields = Into.Fields;
  Plan.Offsets = Into.Offsets;
  Plan.RecordLength = Into.RecordLength;
  Plan.FieldOf.clear();
  for (int f : map.FieldOf) Plan.FieldOf.push_back(f == DeletionColumn ? PieceTarget::DeletedMark : f < 0 ? PieceTarget::NoField : f);
  Map = map;
  return true;
}

// The records the check made, kept for the append so that their rows are
// not read and made again: for a file of at most ImportHeldFileBytes, those
// of the first pieces while they come to at most ImportHeldBytes (new
// memory costs more than a scratch file's pages); the rest go to a scratch
// file beside the table, which the append reads back. When that file cannot
// be written (no room on the disk), the rows not kept are read and made
// anew, piece by piece as the check cut the file (Ends).
struct HeldRecords {
  std::vector<PieceRecords> Pieces;
  std::size_t Bytes = 0, Most = 0;
  bool Full = false;     // a piece did not fit: the rows from ResumeAt are not kept
  int64_t ResumeAt = 0;  // where the first row not kept begins
  std::vector<int64_t> Ends;  // where each piece not kept ends
  std::string SpillPath;      // the scratch file's name; empty: none
  std::unique_ptr<Spool> Spill;
  int64_t Spilled = 0;        // records in it
};

// Takes a checked piece into Held while it has room.
void Hold(HeldRecords& Held, PieceRecords& Records, std::size_t RecordLength) {
  const std::size_t bytes = static_cast<std::size_t>(Records.Count) * RecordLength;
  if (Held.Full || Held.Bytes + bytes > Held.Most) {
    Held.Full = true;
    Held.Ends.push_back(Records.End);
    if (!Held.Spill && !Held.SpillPath.empty()) Held.Spill = std::make_unique<Spool>(Held.SpillPath);
    if (Held.Spill && Held.Spill->Ok()) {
      Held.Spill->Put(Records.Bytes.get(), bytes);
      Held.Spilled += Records.Count;
    }
    return;
  }
  Held.Bytes += bytes;
  Held.ResumeAt = Records.End;
  Held.Pieces.push_back(std::move(Records));
  Records = PieceRecords{};
}

// The checked records appended: those held, then those made anew from the
// rest of the file, piece by piece. False when a write failed or the file
// no longer gives the rows checked (it has changed size, or a piece gives
// other rows).
bool AppendPieces(HeldRecords& Held, std::FILE* In, const PieceTarget& Plan, const CodePage& Page, dBaseFile& Table,
                  int64_t Total) {
  int64_t done = 0;
  Table.ReportProgress(-1, ImportProgressKind, static_cast<int32_t>(std::min<int64_t>(Total, INT32_MAX)));
  const auto append = [&](const PieceRecords& R) {
    if (StopRequested() || done + R.Count > Total || !RecordsAppend(Table, R.Bytes.get(), R.Count)) return false;
    done += R.Count;
    Table.ReportProgress(1, static_cast<int32_t>(done), 0);
    return true;
  };
  // The held records go first, each piece's room given back once written:
  // one piece at a time while the workers make the rest, the others before
  // the first piece made anew.
  std::size_t next = 0;
  bool heldOk = true;
  const auto appendOneHeld = [&] {
    if (next == Held.Pieces.size()) return false;
    PieceRecords& r = Held.Pieces[next++];
    heldOk = heldOk && append(r);
    r.Bytes.reset();
    return true;
  };
  const auto appendHeld = [&] {
    while (appendOneHeld()) {
    }
    return heldOk;
  };
  if (Held.Spill && !Held.Spill->Ok()) Held.Spill.reset();  // its room given back before the rows are made anew
  if (Held.Full && Held.Spill) {
    // The records not kept read back from the scratch file, a megabyte at a time.
    const std::size_t size = Plan.RecordLength;
    const auto most = static_cast<int64_t>(std::max<std::size_t>(1, ChunkBytes * 16 / size));
    PieceRecords chunk;
    chunk.Bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(most) * size);
    bool ok = appendHeld();
    Held.Spill->Rewind();
    for (int64_t left = Held.Spilled; ok && left > 0; left -= chunk.Count) {
      chunk.Count = static_cast<int32_t>(std::min(left, most));
      ok = Held.Spill->Get(chunk.Bytes.get(), static_cast<std::size_t>(chunk.Count) * size) && append(chunk);
    }
    Table.ReportProgress(0, 0, 0);
    return ok && done == Total;
  }
  struct stat st;
  const bool same = !Held.Full || (fstat(fileno(In), &st) == 0 && !Held.Ends.empty() && st.st_size == Held.Ends.back());
  const bool ok = same &&
                  (!Held.Full || ImportPiecesRerun(
                                     In, Held.ResumeAt, Held.Ends, Plan, Page,
                                     [&](PieceRecords& R) { return appendHeld() && append(R); }, appendOneHeld)) &&
                  appendHeld();
  Table.ReportProgress(0, 0, 0);
  return ok && done == Total;
}

Target TargetOf(dBaseFile& Table) {
  Target t;
  const bool vfp = Table.TableDialect && Table.TableDialect->VisualFoxPro;
  for (int16_t n = 1; n <= Table.FieldCount; ++n) {
    const FieldDescriptor& d = Table.FieldList[static_cast<std::size_t>(n - 1)];
    InField f{d.FieldType, d.FieldLength, d.FieldDecimals};
    if (vfp && static_cast<std::size_t>(n) <= Table.FieldExtras.size()) {
      const FieldExtra& e = Table.FieldExtras[static_cast<std::size_t>(n - 1)];
      f.Vfp = true;
      f.NullBit = e.NullBit;
      f.VaryingBit = e.VaryingBit;
    }
    t.Fields.push_back(f);
    t.Names.push_back(Table.FieldNames[static_cast<std::size_t>(n - 1)]);
    t.Offsets.push_back(Table.PlaceOf(n).From);
  }
  t.RecordLength = static_cast<std::size_t>(Table.RecordLength);
  if (vfp) {
    // A new record as Append makes it.
    const std::vector<uint8_t> held = Table.RecordBuffer;
    Table.RecordBuffer.assign(t.RecordLength, ' ');
    BlankTypedFields(Table);
    t.Blank = Table.RecordBuffer;
    Table.RecordBuffer = held;
    t.NullFlagsAt = Table.NullFlagsPlace.From;
  }
  return t;
}

Target TargetOf(const std::vector<FieldDefinition>& Fields) {
  Target t;
  for (const FieldDefinition& f : Fields) {
    const int fixed = FixedWidthOf(f.Type);
    t.Fields.push_back({f.Type, fixed > 0 ? fixed : f.Length, f.Decimals});
    t.Names.push_back(f.Name);
    t.Offsets.push_back(t.RecordLength);
    t.RecordLength += static_cast<std::size_t>(t.Fields.back().Length);
  }
  return t;
}

}  // namespace

std::size_t ImportHeldBytes = std::size_t{24} << 20;
std::size_t ImportHeldFileBytes = std::size_t{16} << 20;
bool ImportSpill = true;

int ImportCommand(const DataCommand& Command) {
  const bool json = FormatFor(Command) != DataCommand::Format::Csv;
  const std::string dataName = Command.Table + Command.TableExtension;
  const std::string tableFile = BaseNameOf(ResolveExisting(dataName));
  const std::string file = Command.File == "-" ? "standard input" : Command.File;
  const bool exists = TheFileEnv().Exists(ResolveExisting(dataName));
  if (!exists && !Command.CreateTable) return DataFail(tableFile + " does not exist (--create makes it)");

  ImportInput input(Command.File);
  std::string problem;
  if (!input.Open(problem)) return DataFail(problem);
  Problems found;
  std::string headerProblem;

  // A new table: its structure from the data, made only once every row fits it.
  std::vector<FieldDefinition> structure;
  std::unique_ptr<BatchReports> reports;
  std::unique_ptr<BatchTable> table;
  CodePage page;
  Target into;
  Mapping map;
  if (!exists) {
    page = Command.CodePage.empty() ? CodePage() : *CodePage::Named(Command.CodePage);
    if (!ChooseStructure(input.Rewound(), json, page, structure, [&](const std::string& P) { found.Add(P); },
                         headerProblem)) {
      if (!headerProblem.empty()) return DataFail(file + ": " + headerProblem);
      found.Print(file, tableFile, page, Command.CodePage.empty());
      return 1;
    }
    problem = CheckFieldList(structure);
    if (!problem.empty()) return DataFail(file + ": no table can be made of its columns: " + problem);
    std::printf("%s: %s\n", tableFile.c_str(), StructureText(structure).c_str());
    into = TargetOf(structure);
    map.Positional = true;
  } else {
    reports = std::make_unique<BatchReports>();
    table = std::make_unique<BatchTable>(Command.Table, Command.TableExtension);
    page = DataCodePage(Command.CodePage, Command.Table, *table);
    into = TargetOf(*table);
    for (const InField& f : into.Fields)
      if (f.Type == 'M' && !table->HasMemo)
        return DataFail(tableFile + " has a memo field but no memo file (version byte 03h); nothing imported");
  }

  CheckProgress progress(file);
  PieceTarget plan;
  HeldRecords held;
  int64_t from = 0, rows = 0;
  bool pieces = !json && PiecesPlan(input.Rewound(), into, page, map, Command.IgnoreExtra, Command.MissingBlank, plan, from);
  held.ResumeAt = from;
  struct stat st;
  if (pieces && fstat(fileno(input.Rewound()), &st) == 0 && st.st_size <= static_cast<off_t>(ImportHeldFileBytes))
    held.Most = ImportHeldBytes;
  const std::string spoolPath = SideName(NativePath(exists ? ResolveExisting(dataName) : dataName), ".import-spool");
  if (ImportSpill) held.SpillPath = spoolPath;
  if (pieces)
    pieces = ImportPiecesRun(input.Rewound(), from, plan, page, [&](PieceRecords& R) {
      progress.Row(rows += R.Count);
      Hold(held, R, plan.RecordLength);
      return !StopRequested();
    });
  if (!pieces) held = HeldRecords{};
  std::unique_ptr<Spool> spool;
  if (!pieces) {
    map = Mapping{{}, {}, map.Positional, {}, 0};  // the columns are mapped anew as the rows are read
    spool = std::make_unique<Spool>(spoolPath);
    rows = CheckRows(input.Rewound(), json, into, page, map, found, headerProblem, *spool, progress);
  }
  progress.Done(rows);
  if (StopRequested()) return Stopped(file + ": nothing imported; " + tableFile + " is as it was");
  if (!headerProblem.empty()) return DataFail(file + ": " + headerProblem);
  // A file of no row that could be read (JSON Lines, every line malformed)
  // names no columns: its rows' problems are what is wrong with it.
  const std::string mismatch = MismatchText(into, map, page, Command.IgnoreExtra, Command.MissingBlank);
  if (!mismatch.empty() && !(map.FieldOf.empty() && found.Count() > 0))
    return DataFail(file + ": " + mismatch + "; nothing imported into " + tableFile);
  if (found.Count() > 0) {
    found.Print(file, tableFile, page, !exists && Command.CodePage.empty());
    return 1;
  }

  if (!exists) {
    problem = CreateTableFiles(Command.Table, Command.TableExtension, structure, Command.CodePage);
    if (!problem.empty()) return DataFail(problem);
    reports = std::make_unique<BatchReports>();
    table = std::make_unique<BatchTable>(Command.Table, Command.TableExtension);
  }
  SetTextCodePage(page);
  table->TableOpen();
  if (!Command.Indexes.empty()) {
    table->IndexAttachFiles(Command.Indexes);
    std::size_t attached = 0;
    for (const auto& slot : table->IndexList) attached += slot ? 1 : 0;
    if (attached != Command.Indexes.size()) return DataFail(tableFile + ": an index did not open; nothing imported");
  }
  if (reports->Failures() > 0) return DataFail(tableFile + ": nothing imported");
  // A read-only table (its header and files disagree, dBase 7, a structural
  // index that cannot be kept) takes nothing; nor does a Visual FoxPro table whose autoincrement
  // counters the rows' values would pass by.
  if (table->WriteRefused()) return DataFail(tableFile + ": nothing imported");
  for (int16_t n = 1; n <= table->FieldCount; ++n)
    if (table->TableDialect && table->TableDialect->VisualFoxPro &&
        (table->FieldExtras[static_cast<std::size_t>(n - 1)].Flags & FieldFlag::AutoIncrement) == FieldFlag::AutoIncrement)
      return DataFail(tableFile + ": its field " + table->FieldNames[static_cast<std::size_t>(n - 1)] +
                      " counts itself (autoincrement), which --import does not keep; nothing imported");
  const int32_t before = table->RecordCount;
  if (spool && !spool->Ok())
    return DataFail("a scratch file for the checked rows could not be written; nothing imported");
  // All or nothing: what the append changes is kept first, and taken back
  // after any failure or a stop (table/AppendUndo.h).
  AppendUndo undo;
  if (!undo.Begin(*table)) return DataFail(file + ": nothing imported; " + tableFile + " is as it was");
  bool appended =
      pieces ? AppendPieces(held, input.Rewound(), plan, page, *table, rows) : AppendRows(*spool, into, *table, rows);
  const int32_t added = table->RecordCount - before;
  appended = appended && reports->Failures() == 0 && !StopRequested();
  if (appended) {
    undo.Settle(*table);
    appended = reports->Failures() == 0 && !StopRequested() && undo.Commit();
  }
  if (!appended) {
    const bool undone = undo.Undo(*table);
    const std::string memo = table->HasMemo ? table->MemoFile.Path : std::string();
    table->TableClose();
    if (undone && !exists) {
      // The table the import made goes with it.
      for (const std::string& made : {ResolveExisting(dataName), memo})
        if (!made.empty() && TheFileEnv().Exists(made)) TheFileEnv().Remove(made);
    }
    const std::string left = undone ? (exists ? tableFile + " is as it was" : tableFile + " is not made")
                                    : tableFile + " is put back as it was when it is next opened";
    if (StopRequested()) return Stopped(file + ": nothing imported; " + left);
    return DataFail(file + ": the import failed at record " + std::to_string(added + 1) + " of " +
                    std::to_string(rows) + "; nothing imported, " + left);
  }
  table->TableClose();
  if (StopRequested()) return Stopped(file + ": " + std::to_string(added) + " records appended to " + tableFile + " before it came");
  std::printf("%s: %d %s appended to %s\n", file.c_str(), added, added == 1 ? "record" : "records", tableFile.c_str());
  return 0;
}
