#include "app/ImportPieces.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string_view>

#include "util/Csv.h"
#include "util/Strings.h"
#include "util/WorkerPool.h"

namespace {

// Bytes read for a piece; a piece grows by as many while it holds no line
// end outside quotes, up to PieceMost (a row longer than that is read row
// by row).
constexpr std::size_t PieceBytes = 1 << 18;
constexpr std::size_t PieceMost = 1 << 24;
constexpr std::size_t HeaderBytes = 1 << 20;
constexpr std::size_t MostWorkers = 7;

struct Piece {
  std::unique_ptr<char[]> Text;
  std::size_t Capacity = 0, Size = 0;
  std::vector<uint8_t> Records;
  int32_t Count = 0;
  bool Bad = false;
  std::future<void> Done;

  void Reserve(std::size_t Bytes) {
    if (Bytes <= Capacity) return;
    auto grown = std::make_unique_for_overwrite<char[]>(Bytes);
    if (Size > 0) std::memcpy(grown.get(), Text.get(), Size);
    Text = std::move(grown);
    Capacity = Bytes;
  }
};

// The rows of P made into records; Bad at the first problem.
void Convert(const PieceTarget& Target, const CodePage& Page, Piece& P) {
  std::vector<std::string_view> values;
  std::deque<std::string> scratch;
  std::string stored, problem;
  const std::string_view text(P.Text.get(), P.Size);
  const std::size_t length = Target.RecordLength;
  P.Records.clear();
  P.Count = 0;
  P.Bad = false;
  for (std::size_t at = 0;;) {
    const CsvSplit split = CsvSplitRecord(text, at, values, scratch);
    if (split == CsvSplit::End) return;
    if (split == CsvSplit::Broken || values.size() != Target.FieldOf.size()) {
      P.Bad = true;
      return;
    }
    const std::size_t base = P.Records.size();
    P.Records.resize(base + length, ' ');
    char* record = reinterpret_cast<char*>(P.Records.data() + base);
    for (std::size_t c = 0; c < values.size(); ++c) {
      const int f = Target.FieldOf[c];
      if (f == PieceTarget::NoField) continue;
      if (f == PieceTarget::DeletedMark) {
        char letter = ' ';
        if (LogicalValue(values[c], letter)) record[0] = letter == 'T' ? '*' : ' ';
        else if (!values[c].empty()) P.Bad = true;
        continue;
      }
      const auto i = static_cast<std::size_t>(f);
      if (!ImportValueInto(Target.Fields[i], values[c], Page, record + Target.Offsets[i], stored, problem))
        P.Bad = true;
    }
    if (P.Bad) return;
    ++P.Count;
  }
}

// Where Text[0, Size) is cut: after its last line end outside quotes (Text
// begins outside quotes); 0 when it has none.
std::size_t CutOf(const char* Text, std::size_t Size) {
  bool odd = false;  // quotes in Text[0, Size)
  for (const char* p = Text; (p = static_cast<const char*>(std::memchr(p, '"', Size - static_cast<std::size_t>(p - Text))));
       ++p)
    odd = !odd;
  for (std::size_t i = Size; i > 0; --i) {
    const char c = Text[i - 1];
    if (c == '"') odd = !odd;
    else if (c == '\n' && !odd) return i;
  }
  return 0;
}

}  // namespace

bool CsvHeaderRow(std::FILE* In, std::vector<std::string>& Columns, int64_t& After) {
  if (std::fseek(In, 0, SEEK_SET) != 0) return false;
  std::string text(HeaderBytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), In));
  if (std::ferror(In)) return false;
  const bool whole = text.size() < HeaderBytes;
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte-order mark
  std::vector<std::string_view> values;
  std::deque<std::string> scratch;
  if (CsvSplitRecord(text, at, values, scratch) != CsvSplit::Record || (at == text.size() && !whole)) return false;
  Columns.assign(values.begin(), values.end());
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    if (Columns[i].empty()) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (SameIgnoringCase(Columns[i], Columns[j])) return false;
  }
  After = static_cast<int64_t>(at);
  return true;
}

bool ImportPiecesRun(std::FILE* In, int64_t From, const PieceTarget& Target, const CodePage& Page,
                     const TakeRecords& Take) {
  if (fseeko(In, static_cast<off_t>(From), SEEK_SET) != 0) return false;
  WorkerPool pool(WorkerPool::Spare(MostWorkers));
  std::deque<std::unique_ptr<Piece>> flight, spare;
  bool ok = true;
  // The front piece's records taken, its room kept for a later piece.
  const auto takeFront = [&] {
    Piece& p = *flight.front();
    p.Done.wait();
    ok = ok && !p.Bad && (p.Count == 0 || Take(p.Records.data(), p.Count));
    spare.push_back(std::move(flight.front()));
    flight.pop_front();
  };
  std::unique_ptr<Piece> carry = std::make_unique<Piece>();  // bytes after the last cut
  bool end = false;
  while (ok && !end) {
    std::unique_ptr<Piece> p = std::move(carry);
    if (spare.empty()) spare.push_back(std::make_unique<Piece>());
    carry = std::move(spare.front());
    spare.pop_front();
    carry->Size = 0;
    std::size_t cut = 0;
    while (cut == 0 && !end) {
      if (p->Size + PieceBytes > PieceMost) {
        ok = false;
        break;
      }
      p->Reserve(std::max(p->Capacity, p->Size + PieceBytes));
      const std::size_t n = std::fread(p->Text.get() + p->Size, 1, PieceBytes, In);
      p->Size += n;
      if (n < PieceBytes) {
        end = true;
        if (std::ferror(In)) ok = false;
      }
      cut = end ? p->Size : CutOf(p->Text.get(), p->Size);
    }
    if (!ok) break;
    carry->Reserve(p->Size - cut + PieceBytes);
    carry->Size = p->Size - cut;
    std::memcpy(carry->Text.get(), p->Text.get() + cut, carry->Size);
    p->Size = cut;
    Piece* raw = p.get();
    raw->Done = pool.Submit([&Target, &Page, raw] { Convert(Target, Page, *raw); });
    flight.push_back(std::move(p));
    // A few pieces in flight: the workers stay busy, the memory small.
    while (ok && flight.size() > 2 * pool.Threads() + 1) takeFront();
  }
  while (!flight.empty()) takeFront();
  return ok;
}
