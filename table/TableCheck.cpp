#include "table/TableCheck.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>

#include "files/BufferedFile.h"
#include "index/NdxCheck.h"
#include "index/IndexFiles.h"
#include "index/NdxIndex.h"
#include "index/CdxTag.h"
#include "index/NtxIndex.h"
#include "index/NdxKeySorter.h"
#include "index/NdxTree.h"
#include "table/DbfFormat.h"
#include "table/IdxTableCheck.h"
#include "table/IndexAgreement.h"
#include "table/KeyEngine.h"
#include "table/KeyExpression.h"
#include "files/PlatformFile.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/TableAgreement.h"
#include "table/TableCodePage.h"
#include "table/TextCut.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"
#include "util/WorkerPool.h"

namespace {

// Past this many, the lines of one kind are counted, not listed.
constexpr int ListedPerKind = 20;

std::string Hex(uint8_t Byte) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[Byte >> 4], digits[Byte & 15], 'h'};
}

std::string Quoted(const std::string& Text) { return "\"" + TrimRight(Text) + "\""; }

// Problem lines, with the lines of one kind cut after ListedPerKind.
class Findings {
 public:
  void Add(const std::string& Line) { lines_.push_back(Line); }
  void Add(int& Seen, const std::string& Line) {
    if (++Seen <= ListedPerKind) lines_.push_back(Line);
  }
  void More(int Seen, const std::string& What) {
    if (Seen > ListedPerKind)
      lines_.push_back(std::to_string(Seen - ListedPerKind) + " more " + What + " not listed");
  }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

bool AllBlank(const std::string& Text) { return Text.find_first_not_of(' ') == std::string::npos; }

bool ValidDate(const std::string& Text) {
  if (Text.size() != 8 || Text.find_first_not_of("0123456789") != std::string::npos) return false;
  const auto n = [&](std::size_t At, std::size_t Count) {
    return static_cast<uint16_t>(std::stoi(Text.substr(At, Count)));
  };
  return IsValidDate(n(4, 2), n(6, 2), n(0, 4));
}

// What is wrong with a field's text for its type; empty when nothing.
std::string FieldFault(char Type, const std::string& Text) {
  switch (Type) {
    case 'N':
    case 'F':
      if (!AllBlank(Text) && !DecimalNumber(TrimRight(Text))) return Quoted(Text) + " is not a number";
      return {};
    case 'D':
      if (!AllBlank(Text) && !ValidDate(Text)) return Quoted(Text) + " is not a date (YYYYMMDD)";
      return {};
    case 'T':
      if (!Text.empty() && Text[0] == '?') return Quoted(Text.substr(1)) + " is not a date and time (day, milliseconds)";
      return {};
    case 'L':
      if (std::string(" ?TtFfYyNn").find(Text[0]) == std::string::npos) return Quoted(Text) + " is not a logical value";
      return {};
    default:
      return {};
  }
}

// The type letters of the table's dialect.
bool KnownFieldType(const dBaseFile& T, char Type) {
  if (Type == '\0') return false;
  std::string known = "CNFDLM";
  if (T.TableDialect->Memo == MemoKind::Fpt) known += "GP";
  if (T.TableDialect->VisualFoxPro) known += "IYTBVQW";
  if (T.TableDialect->DescriptorSize == 48) known += "IO@+BG";
  return known.find(Type) != std::string::npos;
}

void CheckHeader(dBaseFile& T, Findings& Out) {
  const int64_t size = FileByteSizeGet(T.DataFile);
  const uint32_t count = GetLE32(T.HeaderImage + Dbf::OffsetCount);
  const int64_t end = T.HeaderLength + static_cast<int64_t>(count) * T.RecordLength;
  if (size < end)
    Out.Add("header: " + std::to_string(count) + " records, the file holds " +
            std::to_string(std::max<int64_t>(0, size - T.HeaderLength) / T.RecordLength));
  uint8_t marker = 0;
  if (size > end) FileRead(T.DataFile, end, &marker, 1);
  // Bytes after the end marker are no records (other programs pad the file
  // so): only bytes without the marker before them are a fault.
  if (size > end + 1 && marker != Dbf::EndMarker)
    Out.Add("header: " + std::to_string(count) + " records, but " + std::to_string(size - end) +
            " bytes follow the last of them");
  if (size == end + 1 && marker != Dbf::EndMarker)
    Out.Add("the byte after the last record is " + Hex(marker) + ", not 1Ah");
  const int64_t terminator = TerminatorPosition(T);
  uint8_t byte = 0;
  FileRead(T.DataFile, terminator, &byte, 1);
  if (terminator >= T.HeaderLength || byte != Dbf::HeaderTerminator)
    Out.Add("header: no 0Dh after the field descriptors");
  int32_t fieldBytes = 1 + T.HiddenFieldBytes;
  for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
    const FieldDescriptor& f = T.FieldList[i];
    fieldBytes += f.FieldLength;
    if (!KnownFieldType(T, f.FieldType))
      Out.Add("field " + T.FieldNames[i] + ": type " + Hex(static_cast<uint8_t>(f.FieldType)));
    if (f.FieldLength == 0) Out.Add("field " + T.FieldNames[i] + ": length 0");
    if (FieldIsMemo(T, static_cast<int16_t>(i + 1)) && !T.HasMemo) Out.Add("field " + T.FieldNames[i] + ": a memo field, but the table has no memo file");
  }
  if (fieldBytes != T.RecordLength)
    Out.Add("header: record length " + std::to_string(T.RecordLength) + ", the fields take " + std::to_string(fieldBytes));
}


// Whether a field's bytes are plainly sound for its type, without making a
// text: blanks, a plain decimal number, eight digits of a valid date, a
// logical letter. False
// means only "look closer" (FieldFault decides).
bool PlainlySound(char Type, const uint8_t* At, std::size_t Length) {
  std::size_t i = 0;
  if (Type == 'N' || Type == 'F') {
    while (i < Length && At[i] == ' ') ++i;
    if (i == Length) return true;
    if (At[i] == '-' || At[i] == '+') ++i;
    std::size_t digits = 0;
    while (i < Length && At[i] >= '0' && At[i] <= '9') ++i, ++digits;
    if (i < Length && At[i] == '.') {
      ++i;
      while (i < Length && At[i] >= '0' && At[i] <= '9') ++i, ++digits;
    }
    while (i < Length && At[i] == ' ') ++i;
    // At most 255 digits and no exponent: always inside a double's range.
    return digits > 0 && i == Length;
  }
  if (Type == 'D') {
    if (Length != 8) return false;
    int value[8];
    for (; i < 8; ++i) {
      if (At[i] < '0' || At[i] > '9') return std::all_of(At, At + 8, [](uint8_t B) { return B == ' '; });
      value[i] = At[i] - '0';
    }
    const int year = value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3];
    return IsValidDate(static_cast<uint16_t>(value[4] * 10 + value[5]), static_cast<uint16_t>(value[6] * 10 + value[7]),
                       static_cast<uint16_t>(year));
  }
  if (Type == 'L') return Length > 0 && std::memchr(" ?TtFfYyNn", At[0], 10) != nullptr;
  return Type == 'C';  // any other type: FieldFault decides
}

// Records checked on the workers, a stretch at a time; their findings are
// taken on the program's thread in record order.
constexpr int KindFlags = 0, KindTexts = 1, KindPointers = 2, Kinds = 3;
constexpr std::size_t MostWorkers = 7;

struct Stretch {
  int32_t From = 0, Count = 0;
  std::vector<uint8_t> Bytes;
  int Failure = 0;
  std::vector<std::pair<int, std::string>> Lines;  // kind and line, at most ListedPerKind of each kind
  int Seen[Kinds] = {};
  int Listed[Kinds] = {};
  std::vector<std::pair<int32_t, int32_t>> Memos;  // first block, record
  std::future<void> Done;
  // Checked by whichever thread claims it first: a worker, or the program's
  // thread when it needs the stretch before a worker has begun it (on a
  // busy machine the workers may wait long for a processor).
  std::atomic<int> State{0};  // 0 waiting, 1 being checked, 2 checked
  bool Claim() {
    int waiting = 0;
    return State.compare_exchange_strong(waiting, 1);
  }
  void Checked() {
    State.store(2);
    State.notify_all();
  }

  // Ready for records From to From + Count - 1 of T (its room kept).
  void Start(const dBaseFile& T, int32_t First, int32_t Records) {
    From = First;
    Count = Records;
    Bytes.resize(static_cast<std::size_t>(Count) * static_cast<std::size_t>(T.RecordLength));
    Failure = 0;
    Lines.clear();
    for (int k = 0; k < Kinds; ++k) Seen[k] = Listed[k] = 0;
    Memos.clear();
    State.store(0);
  }
};

void PutBE32(uint8_t* At, uint32_t Value) {
  for (int i = 3; i >= 0; --i, Value >>= 8) At[i] = static_cast<uint8_t>(Value);
}
uint32_t GetBE32(const uint8_t* At) {
  return uint32_t{At[0]} << 24 | uint32_t{At[1]} << 16 | uint32_t{At[2]} << 8 | At[3];
}

void Note(Stretch& S, int Kind, const std::string& Line) {
  if (++S.Seen[Kind] > ListedPerKind) return;
  ++S.Listed[Kind];
  S.Lines.emplace_back(Kind, Line);
}

// What the dialect says of each field, asked once for the whole check.
struct FieldPlan {
  bool Textual;   // its bytes are its value text (C, N, F, D, L, text memo pointers)
  bool Memo;      // it names a memo
  bool Nullable;  // it has a null bit
  bool Utf8;      // a text field (C, V) of a UTF-8 table: every byte part of a character
};

const CodePage& Utf8Page() {
  static const CodePage page = CodePage::Named("UTF-8").value_or(CodePage());
  return page;
}

// The code page the table's own files name (its .cpg file, its language
// driver byte), as the program opens it without --codepage.
bool TableIsUtf8(const dBaseFile& T) {
  std::string name = T.FileName;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.find('/', dot) == std::string::npos) name.erase(dot);
  return ChooseTableCodePage("", name, T.HeaderImage[Dbf::OffsetLanguageDriver]).Page.IsUtf8();
}

std::vector<FieldPlan> PlanFields(const dBaseFile& T) {
  std::vector<FieldPlan> plan;
  const bool utf8 = TableIsUtf8(T);
  for (int16_t n = 1; n <= T.FieldCount; ++n) {
    const char type = T.FieldList[static_cast<std::size_t>(n - 1)].FieldType;
    plan.push_back({FieldBytesAreText(T, n), FieldIsMemo(T, n), FieldMayBeNull(T, n), utf8 && (type == 'C' || type == 'V')});
  }
  return plan;
}

// Record N, whose bytes (the deletion flag first) are at Record: its flag and
// its fields' texts against their types; its memo pointers kept for the
// memo check. Runs on a worker: it reads only the table's layout.
void CheckRecord(const dBaseFile& T, const std::vector<FieldPlan>& Plan, int32_t N, const uint8_t* Record, Stretch& S) {
  const uint8_t flag = Record[0];
  if (flag != Dbf::LiveFlag && flag != Dbf::DeletedFlag)
    Note(S, KindFlags, "record " + std::to_string(N) + ": deletion flag " + Hex(flag));
  for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
    const FieldDescriptor& f = T.FieldList[i];
    if (f.FieldLength == 0) continue;
    const uint8_t* at = Record + f.FieldOffset;
    const auto number = static_cast<int16_t>(i + 1);
    // The types kept as text are judged on their bytes; the others (and a
    // null field) on their value texts, made from the record's bytes here.
    const bool textual = Plan[i].Textual;
    const bool memo = Plan[i].Memo;
    const auto where = [&] { return "record " + std::to_string(N) + " field " + T.FieldNames[i] + ": "; };
    if (Plan[i].Utf8 && !(Plan[i].Nullable && FieldIsNullIn(T, number, Record))) {
      // A text field's bytes where they lie; a varchar's value text.
      const std::string made = textual ? std::string() : FieldValueTextIn(T, number, Record);
      const char* value = textual ? reinterpret_cast<const char*>(at) : made.data();
      const std::size_t size = textual ? f.FieldLength : made.size();
      const std::size_t broken = FirstBrokenChar(value, size, Utf8Page());
      if (broken < size)
        Note(S, KindTexts, where() + "byte " + Hex(static_cast<uint8_t>(value[broken])) + " at " +
                               std::to_string(broken + 1) + " is no UTF-8 character");
    }
    if (!memo && textual && PlainlySound(f.FieldType, at, f.FieldLength)) continue;
    if (Plan[i].Nullable && FieldIsNullIn(T, number, Record)) continue;
    const std::string text = textual ? std::string(reinterpret_cast<const char*>(at), f.FieldLength)
                                     : FieldValueTextIn(T, number, Record);
    if (!memo) {
      const std::string fault = FieldFault(f.FieldType, text);
      if (!fault.empty()) Note(S, KindTexts, where() + fault);
      continue;
    }
    if (AllBlank(text)) continue;
    const int32_t block = MemoBlockNumber(text);
    if (block <= 0)
      Note(S, KindPointers, where() + Quoted(text) + " is not a memo block number");
    else if (T.HasMemo)
      S.Memos.emplace_back(block, N);
  }
}

// Reads the stretch's records with one transfer that touches nothing of the
// file object, and checks them.
void CheckStretch(const dBaseFile& T, const std::vector<FieldPlan>& Plan, Stretch& S) {
  const auto size = static_cast<std::size_t>(T.RecordLength);
  S.Failure = FileReadDetached(T.DataFile, T.HeaderLength + static_cast<int64_t>(S.From - 1) * T.RecordLength,
                               S.Bytes.data(), static_cast<std::size_t>(S.Count) * size);
  if (S.Failure != 0) return;
  for (int32_t k = 0; k < S.Count; ++k) CheckRecord(T, Plan, S.From + k, S.Bytes.data() + static_cast<std::size_t>(k) * size, S);
}

// Where the check keeps what does not fit its memory: the temporary folder,
// as the check writes nothing beside the user's files.
std::string CheckScratch(const std::string& What) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  return path + "rovana-check-" + std::to_string(static_cast<long>(getpid())) + "-" + What;
}

// The memos the records name, in order of their first block (equal blocks in
// record order): each inside the memo file, whole as its store reads it
// (a dBase III memo ended by 1Ah), not inside the memo before it. Uses is null when no record names a memo.
void CheckMemos(dBaseFile& T, NdxKeySorter* Uses, Findings& Out) {
  if (!T.MemoFile.IsOpen()) {
    if (const std::string absence = MemoFileAbsence(T); !absence.empty())
      Out.Add("memo file " + BaseNameOf(T.MemoFile.Name) + " " + absence);
    return;
  }
  if (!T.Memos) return;
  MemoStore& store = *T.Memos;
  const int32_t next = store.NextFree(T.MemoFile);
  const int32_t fileBlocks = store.EndBlock(T.MemoFile);
  if (next < fileBlocks)
    Out.Add("memo file: next free block " + std::to_string(next) + " inside its " + std::to_string(fileBlocks) +
            " blocks");
  if (Uses == nullptr || !Uses->Finish()) return;
  int outside = 0, open = 0, shared = 0;
  bool reached = false;
  int64_t reachEnd = 0;  // the memo reaching furthest so far: where it ends, its record
  int32_t reachRecord = 0;
  Uses->Drain(nullptr, [&](NdxSortedPiece& P) {
    for (std::size_t k = 0; k < P.Count; ++k) {
      const uint8_t* e = P.Entries + k * Uses->EntrySize();
      const auto first = static_cast<int32_t>(GetBE32(e));
      const auto record = static_cast<int32_t>(GetLE32(e + 4));
      const std::string where = "record " + std::to_string(record) + ": memo block " + std::to_string(first);
      if (first >= fileBlocks) {
        Out.Add(outside, where + " outside the memo file's " + std::to_string(fileBlocks) + " blocks");
        continue;
      }
      int32_t blocks = first < store.FirstBlock() ? 0 : store.Extent(T.MemoFile, first);
      if (blocks == 0) {
        Out.Add(open, where + (store.TextEndsAtMarker() ? ": no 1Ah before the end of the memo file"
                                                        : ": not a whole memo of the memo file"));
        blocks = fileBlocks - first;
      }
      if (reached && first < reachEnd) Out.Add(shared, where + " lies in the memo of record " + std::to_string(reachRecord));
      if (!reached || first + static_cast<int64_t>(blocks) > reachEnd) {
        reached = true;
        reachEnd = first + static_cast<int64_t>(blocks);
        reachRecord = record;
      }
    }
    return true;
  });
  Out.More(outside, "memo blocks outside the file");
  Out.More(open, "memos without 1Ah");
  Out.More(shared, "shared memo blocks");
}

std::size_t CheckWorkers() { return WorkerPool::Spare(MostWorkers); }

}  // namespace

std::size_t& TableCheckStretchBytes() {
  static std::size_t bytes = std::size_t{1} << 20;
  return bytes;
}

std::vector<std::string> TableCheck(dBaseFile& T) {
  Findings out;
  if (T.Refused) return out.Take();  // the refusal itself is the report
  CheckHeader(T, out);
  // The memo pointers, sorted by their first block (a block number as four
  // bytes that order as the number); made at the first pointer, so that a
  // table without memos starts no sorting workers.
  std::unique_ptr<NdxKeySorter> memos;
  int seen[Kinds] = {};
  bool ok = true;
  const std::vector<FieldPlan> plan = PlanFields(T);  // read by the workers: it outlives them
  {
    WorkerPool workers(CheckWorkers());
    std::deque<std::unique_ptr<Stretch>> flight;
    std::vector<std::unique_ptr<Stretch>> spare;
    const int32_t per = std::max<int32_t>(1, static_cast<int32_t>(TableCheckStretchBytes() / static_cast<std::size_t>(T.RecordLength)));
    std::vector<std::unique_ptr<Stretch>> pending;  // checked here; their workers' tasks not yet run
    const auto take = [&] {
      std::unique_ptr<Stretch> s = std::move(flight.front());
      flight.pop_front();
      if (s->Claim()) {
        CheckStretch(T, plan, *s);
        s->Checked();
      }
      while (s->State.load() != 2) s->State.wait(1);
      if (ok && s->Failure != 0) {
        FileReportFailure(T.DataFile, s->Failure);
        ok = false;
      }
      if (ok) {
        for (const auto& [kind, line] : s->Lines) out.Add(seen[kind], line);
        for (int k = 0; k < Kinds; ++k) seen[k] += s->Seen[k] - s->Listed[k];
        uint8_t block[4];
        for (const auto& [first, record] : s->Memos) {
          PutBE32(block, static_cast<uint32_t>(first));
          if (!memos) memos = std::make_unique<NdxKeySorter>(4, false, CheckScratch("memos"));
          if (!memos->Add(block, record)) ok = false;
        }
      }
      if (s->Done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        spare.push_back(std::move(s));
      } else {
        // Only the task's reference stays: its room goes.
        s->Bytes = {};
        s->Lines = {};
        s->Memos = {};
        pending.push_back(std::move(s));
      }
    };
    for (int32_t from = 1; from <= T.RecordCount && ok; from += per) {
      while (flight.size() > workers.Threads() + 1) take();
      std::unique_ptr<Stretch> s;
      if (spare.empty()) {
        s = std::make_unique<Stretch>();
      } else {
        s = std::move(spare.back());
        spare.pop_back();
      }
      s->Start(T, from, static_cast<int32_t>(std::min<int64_t>(per, static_cast<int64_t>(T.RecordCount) - from + 1)));
      Stretch& stretch = *s;
      s->Done = workers.Submit([&T, &plan, &stretch] {
        if (!stretch.Claim()) return;
        CheckStretch(T, plan, stretch);
        stretch.Checked();
      });
      flight.push_back(std::move(s));
    }
    while (!flight.empty()) take();
    for (auto& p : pending) p->Done.wait();
  }
  out.More(seen[KindFlags], "deletion flags");
  out.More(seen[KindTexts], "field texts");
  out.More(seen[KindPointers], "memo pointers");
  if (ok) CheckMemos(T, memos.get(), out);
  return out.Take();
}

namespace {

// An NTX or compact IDX index against the table: its tree walked (the
// engine reports the page where it is damaged; a compact IDX's nodes are
// checked against the format's rules too), its key shape, every record
// exactly once, and each entry's key equal to the key of its record.
std::vector<std::string> TreeIndexCheck(dBaseFile& T, const std::string& IndexName) {
  Findings out;
  T.IndexCloseAll();
  const bool ntx = IsNtxName(IndexName);
  std::unique_ptr<TableIndex> opened = IndexOpen(IndexName);
  if (!opened) {  // why: reported by the engine
    out.Add(BaseNameOf(IndexName) + (ntx ? " cannot be read as an NTX index" : " cannot be read as an IDX index"));
    return out.Take();
  }
  TableIndex& x = *opened;
  std::string why;
  if (!KeyExpressionFits(T, x.KeyExpression, why)) {
    out.Add("expression \"" + x.KeyExpression + "\" is not a key of this table: " + why);
    x.Close();
    return out.Take();
  }
  std::string shape;
  std::vector<std::pair<std::string, int32_t>> entries;
  bool walked = false;
  std::string chain;
  if (auto* tree = dynamic_cast<NtxIndex*>(&x)) {
    shape = NtxShapeFault(T, *tree);
    walked = tree->Walk(entries);
    if (walked) chain = tree->FreeChainFault();
  } else if (auto* compact = dynamic_cast<CdxTag*>(&x)) {
    shape = CdxShapeFault(T, *compact);
    std::vector<std::string> structure;
    compact->CheckNodes(BaseNameOf(IndexName), structure);
    for (const std::string& line : structure) out.Add(line);
    walked = compact->Walk(entries);
  }
  if (!walked) out.Add("the tree is damaged; the index is to be built anew");
  if (!chain.empty()) out.Add(chain);
  if (!shape.empty()) out.Add(shape);
  if (!walked || !shape.empty()) {
    x.Close();
    return out.Take();
  }
  // An NTX's keys in the order of the walk (equal keys in any record
  // order; a descending index walks from the greatest): a key out of place
  // is not found by a search. (A compact IDX's order is its nodes' check.)
  int disorder = 0;
  for (std::size_t i = 1; ntx && i < entries.size(); ++i)
    if (x.Descending ? entries[i - 1].first < entries[i].first : entries[i - 1].first > entries[i].first)
      out.Add(disorder, "keys out of order at the entry of record " + std::to_string(entries[i].second));
  out.More(disorder, "keys out of order");
  const TagInfo rules = RulesOf(x);
  if (const std::string condition = ConditionFault(T, rules); !condition.empty()) {
    out.Add(condition);
    x.Close();
    return out.Take();
  }
  KeptRecords kept(T, rules);
  std::vector<std::pair<int32_t, std::string>> byRecord;
  byRecord.reserve(entries.size());
  for (auto& [key, record] : entries) byRecord.emplace_back(record, std::move(key));
  std::stable_sort(byRecord.begin(), byRecord.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  int missing = 0, twice = 0, outside = 0, differing = 0;
  std::size_t at = 0;
  std::string key;
  for (; at < byRecord.size() && byRecord[at].first < 1; ++at)
    out.Add(outside, "an entry names record " + std::to_string(byRecord[at].first) + ", not a record of the table");
  for (int32_t n = 1; n <= T.RecordCount; ++n) {
    std::size_t times = 0;
    T.RecordGet(n);
    T.IndexKey(x, key);
    key.resize(static_cast<std::size_t>(x.KeyLength), x.KeyType == 0 ? ' ' : '\0');
    const bool wanted = kept.Passes(T.RecordBuffer.data(), n) && kept.Takes(key, n);
    for (; at < byRecord.size() && byRecord[at].first == n; ++at, ++times)
      if (!wanted && times == 0)
        out.Add(differing, LeftOutLine(rules, n));
      else if (wanted && byRecord[at].second != key)
        out.Add(differing, "record " + std::to_string(n) + ": the key in the index is not the record's");
    if (times == 0 && wanted) out.Add(missing, "record " + std::to_string(n) + " has no entry");
    if (times > 1) out.Add(twice, "record " + std::to_string(n) + " has " + std::to_string(times) + " entries");
  }
  for (; at < byRecord.size(); ++at)
    out.Add(outside, "an entry names record " + std::to_string(byRecord[at].first) + ", past the table's " +
                         std::to_string(T.RecordCount));
  out.More(missing, "records without an entry");
  out.More(twice, "records with several entries");
  out.More(outside, "entries naming no record");
  out.More(differing, "keys");
  x.Close();
  return out.Take();
}

}  // namespace

std::vector<std::string> IndexCheck(dBaseFile& T, const std::string& IndexName) {
  if (IsNtxName(IndexName)) return TreeIndexCheck(T, IndexName);
  if (IsIdxName(IndexName)) return IdxFileIsCompact(IndexName) ? TreeIndexCheck(T, IndexName) : IdxCheck(T, IndexName);
  Findings out;
  const std::string file = IndexName + ".NDX";
  const int32_t records = T.RecordCount;
  // The entries, sorted by record number (four bytes that order as the
  // number, then the key), so that they meet the records in file order.
  std::unique_ptr<NdxKeySorter> byRecord;
  std::vector<std::string> outside;  // in tree order, after the tree's own problems
  std::size_t outsideBytes = 0;
  bool sorting = true;
  const NdxCheckResult walked = NdxCheckWalk(file, [&](const uint8_t* Key, std::size_t Length, int32_t Record) {
    if (Record < 1 || Record > records) {
      if (outsideBytes < 4000) outsideBytes += outside.emplace_back(NdxOutsideText(Record)).size() + 1;
      return;
    }
    if (!byRecord)
      byRecord = std::make_unique<NdxKeySorter>(static_cast<int16_t>(Length + 4), false, CheckScratch("index"), records);
    uint8_t entry[4 + 256];
    PutBE32(entry, static_cast<uint32_t>(Record));
    std::memcpy(entry + 4, Key, Length);
    if (sorting && !byRecord->Add(entry, Record)) sorting = false;
  });
  NdxCheckResult r = walked;
  for (const std::string& line : outside) NdxCheckFault(r, line);

  // What the keys are compared with: known from the header alone.
  char letter = ' ';
  int16_t length = 0;
  bool numeric = false;
  std::string notKey;  // why the expression is no key of the table
  std::unique_ptr<NdxIndex> x;
  int16_t field = 0;
  dBaseFile::FieldPlace place{0, 0};
  char fieldType = ' ';
  if (r.Problems.empty() && !T.Refused) {
    length = KeyShape(T, r.Expression, letter, notKey);
    numeric = NdxNumericKeyType(letter);
    // Numeric fields joined by "+" make a character index here, their sum
    // in a numeric index another program made: either is the expression's.
    if (length > 0 && !numeric && r.KeyType != 0 && T.KeyIsFieldJoin(r.Expression))
      if (const ParsedExpression* e = T.Keys().Find(r.Expression); e && e->Type() != ExprType::Text) numeric = true;
    if (length > 0) {
      x = std::make_unique<NdxIndex>();
      if (!Ndx_Open(*x, IndexName)) x.reset();  // reported by the engine
    }
  }
  T.IndexCloseAll();
  ParsedExpression* engine = nullptr;  // an expression of the language: computed where each record lies
  if (x) {
    field = T.SingleFieldOf(r.Expression);
    if (field > 0) {
      place = T.PlaceOf(field);
      fieldType = T.FieldList[static_cast<std::size_t>(field - 1)].FieldType;
    } else if (!T.KeyIsFieldJoin(r.Expression)) {
      engine = T.Keys().Find(r.Expression);
    }
  }

  // Every record once, and (while nothing else is wrong) its key.
  std::vector<std::string> differ;
  int differing = 0;
  bool counted = r.Walked && sorting;
  if (counted && byRecord && !byRecord->Finish()) counted = false;
  if (counted) {
    int32_t current = 0;  // the record whose entries are being counted
    int64_t times = 0;
    const auto settle = [&](int32_t Upto) {  // records up to Upto, before the next entry's
      if (current > 0 && times != 1) NdxCheckFault(r, NdxTimesText(current, times));
      for (int32_t n = current + 1; n < Upto; ++n) {
        if (r.Problems.size() >= 4000) break;
        NdxCheckFault(r, NdxTimesText(n, 0));
      }
    };
    std::string key;
    const auto keyOf = [&](int32_t Record) -> const std::string& {
      if (field > 0) {
        int32_t held = 0;
        const uint8_t* at = T.RecordsInPlace(Record, held) + place.From;
        key.assign(reinterpret_cast<const char*>(at), place.Length);
        dBaseFile::IndexKeyOf(*x, fieldType, key);
        if (x->KeyType == 0) {
          key.resize(static_cast<std::size_t>(x->KeyLength), ' ');
          return key;
        }
      } else if (engine != nullptr) {
        int32_t held = 0;
        const uint8_t* at = T.RecordsInPlace(Record, held);
        if (x->KeyType == 0 && engine->Type() == ExprType::Text) {
          key.resize(static_cast<std::size_t>(x->KeyLength));
          engine->TextInto(at, Record, key.data(), key.size());
          return key;
        }
        char type = 'C';
        ExprKeyText(engine->Evaluate(at, Record), type, key);
        dBaseFile::IndexKeyOf(*x, type, key);
      } else {
        T.RecordGet(Record);
        T.IndexKey(*x, key);
      }
      // A key text that is not a number is stored as 0 by every build: no
      // report for it here.
      NdxPrepare(*x, key, false);
      return x->SearchKey;
    };
    const bool ok = !byRecord || byRecord->Drain(nullptr, [&](NdxSortedPiece& P) {
      const std::size_t size = byRecord->EntrySize();
      const std::size_t keyBytes = size - 8;
      for (std::size_t k = 0; k < P.Count; ++k) {
        const uint8_t* e = P.Entries + k * size;
        const auto record = static_cast<int32_t>(GetBE32(e));
        if (record != current) {
          settle(record);
          current = record;
          times = 0;
        }
        ++times;
        if (!x) continue;
        const std::string& stored = keyOf(record);
        if (stored.size() != keyBytes || std::memcmp(stored.data(), e + 4, keyBytes) != 0) {
          if (++differing <= ListedPerKind)
            differ.push_back("record " + std::to_string(record) + ": the key in the index is not the record's");
        }
      }
      return true;
    });
    if (ok) settle(records + 1);
  }
  byRecord.reset();
  const bool compared = x != nullptr;
  if (x) Ndx_Close(*x);

  std::size_t from = 0;
  for (std::size_t at; (at = r.Problems.find('\n', from)) != std::string::npos; from = at + 1)
    out.Add(r.Problems.substr(from, at - from));
  if (!r.Problems.empty() || T.Refused) return out.Take();
  if (length == 0) {
    out.Add("expression \"" + r.Expression + "\" is not a key of this table" + (notKey.empty() ? "" : ": " + notKey));
    return out.Take();
  }
  if (const std::string shape = IndexShapeFault(T, r.Expression, r.KeyLength, r.KeyType); !shape.empty()) out.Add(shape);
  if (!compared) return out.Take();
  int listed = 0;
  for (const std::string& line : differ) out.Add(listed, line);
  out.More(differing, "keys");
  return out.Take();
}
