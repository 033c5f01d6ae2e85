#include "app/ImportPieces.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/ImportSource.h"
#include "util/Csv.h"
#include "util/Strings.h"
#include "util/WorkerPool.h"

namespace {

// Bytes read for a piece; a piece grows by as many while it holds no line
// end outside quotes, up to PieceMost (a row longer than that is read row
// by row).
constexpr std::size_t PieceBytes = 1 << 18;
constexpr std::size_t PieceMost = 1 << 24;
constexpr std::size_t HeaderBytes = ImportHeaderMostBytes;
constexpr std::size_t MostWorkers = 7;

struct Piece {
  std::unique_ptr<char[]> Text;
  std::size_t Capacity = 0, Size = 0;
  PieceRecords Out;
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

// Room for Bytes bytes of records at R, what it holds kept.
void Grow(PieceRecords& R, std::size_t Used, std::size_t Bytes) {
  if (Bytes <= R.Capacity && R.Bytes) return;
  const std::size_t room = std::max(Bytes, 2 * R.Capacity);
  auto grown = std::make_unique_for_overwrite<uint8_t[]>(room);
  if (Used > 0) std::memcpy(grown.get(), R.Bytes.get(), Used);
  R.Bytes = std::move(grown);
  R.Capacity = room;
}

// Whether every field has a column: else the record is first filled with blanks.
bool EveryFieldFilled(const PieceTarget& Target) {
  for (std::size_t i = 0; i < Target.Fields.size(); ++i)
    if (std::find(Target.FieldOf.begin(), Target.FieldOf.end(), static_cast<int>(i)) == Target.FieldOf.end())
      return false;
  return true;
}

// The rows of P made into records; Bad at the first problem. The rows are
// split a batch at a time and the batch's values made into fields a
// column at a time, so that each column's way of reading its values runs
// many times in a row.
void Convert(const PieceTarget& Target, bool Filled, const CodePage& Page, Piece& P) {
  constexpr std::size_t Batch = 64;
  const std::size_t columns = Target.FieldOf.size();
  std::vector<std::string_view> values, batch(Batch * columns);
  std::vector<std::deque<std::string>> scratch(Batch);  // a row's doubled quotes
  std::string stored, problem;
  const std::string_view text(P.Text.get(), P.Size);
  const std::size_t length = Target.RecordLength;
  PieceRecords& out = P.Out;
  out.Count = 0;
  P.Bad = false;
  // Room for the rows of a piece of rows of 16 bytes and more (the pages
  // not written to are not taken from the system).
  std::size_t used = 0;
  Grow(out, 0, (P.Size / 16 + Batch) * length);
  for (std::size_t at = 0;;) {
    std::size_t rows = 0;
    for (; rows < Batch; ++rows) {
      const CsvSplit split = CsvSplitRecord(text, at, values, scratch[rows]);
      if (split == CsvSplit::End) break;
      if (split == CsvSplit::Broken || values.size() != columns) {
        P.Bad = true;
        return;
      }
      std::copy(values.begin(), values.end(), batch.begin() + static_cast<std::ptrdiff_t>(rows * columns));
    }
    if (rows == 0) return;
    Grow(out, used, used + rows * length);
    char* first = reinterpret_cast<char*>(out.Bytes.get() + used);
    if (!Filled) std::memset(first, ' ', rows * length);
    for (std::size_t r = 0; r < rows; ++r) first[r * length] = ' ';
    for (std::size_t c = 0; c < columns; ++c) {
      const int f = Target.FieldOf[c];
      if (f == PieceTarget::NoField) continue;
      if (f == PieceTarget::DeletedMark) {
        for (std::size_t r = 0; r < rows; ++r) {
          const std::string_view v = batch[r * columns + c];
          char letter = ' ';
          if (LogicalValue(v, letter)) first[r * length] = letter == 'T' ? '*' : ' ';
          else if (!v.empty()) P.Bad = true;
        }
        continue;
      }
      const InField& field = Target.Fields[static_cast<std::size_t>(f)];
      char* place = first + Target.Offsets[static_cast<std::size_t>(f)];
      for (std::size_t r = 0; r < rows; ++r)
        if (!ImportValueInto(field, batch[r * columns + c], Page, place + r * length, stored, problem)) P.Bad = true;
    }
    if (P.Bad) return;
    used += rows * length;
    out.Count += static_cast<int32_t>(rows);
    if (rows < Batch) return;
  }
}

// What the pieces' cuts need of one block of the file: whether its quotes
// are odd in number, and for each state at its start (outside quotes,
// inside) where its first row begins (after its first line end outside
// quotes; -1 for none).
struct BlockScan {
  bool Odd = false;
  int64_t First[2] = {-1, -1};
  bool Read = false;
};

// The block of Count bytes at At, scanned sixteen bytes a step: each
// step's quotes folded into the running parity, and its line ends outside
// quotes (for either state at the block's start) found from the parity
// before each of them.
void ScanBlock(int Handle, int64_t At, std::size_t Count, BlockScan& Scan) {
  thread_local std::unique_ptr<char[]> buffer;
  if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(PieceBytes);
  char* text = buffer.get();
  std::size_t held = 0;
  while (held < Count) {
    const ssize_t n = ::pread(Handle, text + held, Count - held, static_cast<off_t>(At) + static_cast<off_t>(held));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    held += static_cast<std::size_t>(n);
  }
  unsigned odd = 0;  // quotes so far, odd or even
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), lf = _mm_set1_epi8('\n');
  for (; i + 16 <= Count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const auto q = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
    const auto l = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    unsigned before = q;  // bit j: the quotes up to j in the step, odd or even
    before ^= before << 1;
    before ^= before << 2;
    before ^= before << 4;
    before ^= before << 8;
    if (odd != 0) before = ~before;
    for (int state = 0; state < 2 && l != 0; ++state) {
      // Outside quotes at a line end: the quotes before it match the state's.
      const unsigned hits = l & (state == 0 ? ~before : before) & 0xFFFF;
      if (Scan.First[state] < 0 && hits != 0)
        Scan.First[state] = static_cast<int64_t>(i) + __builtin_ctz(hits) + 1;
    }
    odd = (before >> 15) & 1u;
  }
#endif
  for (; i < Count; ++i) {
    if (text[i] == '"') odd ^= 1u;
    else if (text[i] == '\n' && Scan.First[odd] < 0) Scan.First[odd] = static_cast<int64_t>(i) + 1;
  }
  Scan.Odd = odd != 0;
  Scan.Read = true;
}

// The Before of a piece whose rows lie in the file from From to its End:
// the worker reads them.
std::function<bool(Piece&)> ReadRange(int Handle, int64_t From) {
  return [Handle, From](Piece& P) {
    const auto want = static_cast<std::size_t>(P.Out.End - From);
    P.Reserve(std::max(2 * PieceBytes, want));
    while (P.Size < want) {
      const ssize_t n =
          ::pread(Handle, P.Text.get() + P.Size, want - P.Size, static_cast<off_t>(From) + static_cast<off_t>(P.Size));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      P.Size += static_cast<std::size_t>(n);
    }
    return true;
  };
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
  if (!ColumnNamesProblem(Columns).empty()) return false;
  After = static_cast<int64_t>(at);
  return true;
}

namespace {

// The pieces handed to the workers and taken back in the file's order.
class Flight {
 public:
  Flight(const PieceTarget& Target, const CodePage& Page, const TakeRecords& Take, const OwnWork& Between = {})
      : pool_(WorkerPool::Spare(MostWorkers)), target_(Target), page_(Page), take_(Take), between_(Between),
        filled_(EveryFieldFilled(Target)), most_(2 * pool_.Threads() + 1) {}
  ~Flight() { Drain(); }
  bool Ok() const { return ok_; }
  // Room for a piece: one taken back, else a new one.
  std::unique_ptr<Piece> Room() {
    if (spare_.empty()) return std::make_unique<Piece>();
    std::unique_ptr<Piece> p = std::move(spare_.front());
    spare_.pop_front();
    p->Size = 0;
    return p;
  }
  // P made into records on a worker, after Before (also on the worker)
  // gave it its rows; the pieces in front taken while too many are in flight.
  void Launch(std::unique_ptr<Piece> P, std::function<bool(Piece&)> Before = {}) {
    Piece* raw = P.get();
    raw->Done = pool_.Submit([this, raw, before = std::move(Before)] {
      if (before && !before(*raw)) {
        raw->Bad = true;
        return;
      }
      Convert(target_, filled_, page_, *raw);
    });
    flight_.push_back(std::move(P));
    // Each piece of the caller's own work done lets one more piece be in
    // flight (up to twice as many), so that the workers go on meanwhile.
    if (between_ && extra_ < most_ && between_()) ++extra_;
    // A few pieces in flight: the workers stay busy, the memory small.
    while (ok_ && flight_.size() > most_ + extra_) TakeFront();
  }
  void Fail() { ok_ = false; }
  // Other work for the workers (it touches only what it is given).
  std::future<void> Aside(std::function<void()> Task) { return pool_.Submit(std::move(Task)); }
  std::size_t Most() const { return most_; }
  bool Drain() {
    while (!flight_.empty()) TakeFront();
    return ok_;
  }

 private:
  // The front piece's records taken, its room kept for a later piece.
  void TakeFront() {
    Piece& p = *flight_.front();
    p.Done.wait();
    ok_ = ok_ && !p.Bad && take_(p.Out);
    spare_.push_back(std::move(flight_.front()));
    flight_.pop_front();
  }

  WorkerPool pool_;
  const PieceTarget& target_;
  const CodePage& page_;
  const TakeRecords& take_;
  const OwnWork between_;
  const bool filled_;
  const std::size_t most_;
  std::size_t extra_ = 0;
  std::deque<std::unique_ptr<Piece>> flight_, spare_;
  bool ok_ = true;
};

}  // namespace

bool ImportPiecesRun(std::FILE* In, int64_t From, const PieceTarget& Target, const CodePage& Page,
                     const TakeRecords& Take) {
  // The file is scanned in blocks on the workers; the program's thread
  // follows the quotes' state from block to block, cuts a piece after the
  // first row of each block and hands it to a worker, which reads it.
  const int handle = fileno(In);
  struct stat st;
  if (handle < 0 || fstat(handle, &st) != 0) return false;
  const int64_t size = st.st_size;
  Flight flight(Target, Page, Take);
  struct Scanned {
    BlockScan Scan;
    std::future<void> Done;
  };
  std::deque<std::unique_ptr<Scanned>> scans;
  int64_t next = From;   // the next block to scan
  int64_t block = From;  // the block whose scan comes next
  int64_t start = From;  // where the next piece's rows begin
  bool inside = false;   // the state at block's start
  const auto scanAhead = [&] {
    while (scans.size() < flight.Most() && next < size) {
      auto s = std::make_unique<Scanned>();
      const auto count = static_cast<std::size_t>(std::min<int64_t>(size - next, static_cast<int64_t>(PieceBytes)));
      Scanned* raw = s.get();
      const int64_t at = next;
      raw->Done = flight.Aside([handle, at, count, raw] { ScanBlock(handle, at, count, raw->Scan); });
      scans.push_back(std::move(s));
      next += static_cast<int64_t>(count);
    }
  };
  // The scans still out waited for (they write into scans), then the pieces.
  const auto finish = [&](bool Failed) {
    for (auto& s : scans) s->Done.wait();
    if (Failed) flight.Fail();
    return flight.Drain();
  };
  const auto launch = [&](int64_t End) {
    std::unique_ptr<Piece> p = flight.Room();
    p->Out.End = End;
    flight.Launch(std::move(p), ReadRange(handle, start));
    start = End;
  };
  for (scanAhead(); !scans.empty() && flight.Ok(); scanAhead()) {
    Scanned& s = *scans.front();
    s.Done.wait();
    if (!s.Scan.Read) return finish(true);
    const int64_t first = s.Scan.First[inside ? 1 : 0];
    // The piece ends where the block's first row begins; a row that goes
    // on past PieceMost is left to the row-by-row reading.
    if (first >= 0 && block > From && block + first > start) launch(block + first);
    if (block + static_cast<int64_t>(PieceBytes) - start > static_cast<int64_t>(PieceMost))
      return finish(true);
    inside = inside != s.Scan.Odd;
    block += static_cast<int64_t>(PieceBytes);
    scans.pop_front();
  }
  if (flight.Ok()) launch(std::max(start, size));  // the last rows, up to the end of the file
  return finish(false);
}

bool ImportPiecesRerun(std::FILE* In, int64_t From, const std::vector<int64_t>& Ends, const PieceTarget& Target,
                       const CodePage& Page, const TakeRecords& Take, const OwnWork& Between) {
  const int handle = fileno(In);
  Flight flight(Target, Page, Take, Between);
  for (std::size_t i = 0; i < Ends.size() && flight.Ok(); ++i) {
    const int64_t from = i == 0 ? From : Ends[i - 1];
    if (Ends[i] < from) return flight.Fail(), flight.Drain();
    std::unique_ptr<Piece> p = flight.Room();
    p->Out.End = Ends[i];
    flight.Launch(std::move(p), ReadRange(handle, from));
  }
  return flight.Drain();
}
