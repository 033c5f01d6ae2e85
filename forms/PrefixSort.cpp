#include "forms/PrefixSort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <future>
#include <memory>

#include "files/LargeMemory.h"
#include "forms/ColumnKey.h"
#include "index/NdxKeySorter.h"
#include "table/RecordStretches.h"
#include "table/dBaseFile.h"
#include "util/WorkerPool.h"

namespace {

#pragma pack(push, 1)
struct Item {
  uint64_t Key;  // the prefix, its bits that differ between records only
  int32_t Record;
};
#pragma pack(pop)
static_assert(sizeof(Item) == 12);

constexpr std::size_t SmallRange = 48;   // sorted by insertion
constexpr int MostDigit = 12;            // bits of a radix sort's digit
constexpr std::size_t MostStretches = 128;

// The bits of a word where the records differ, gathered to the low end in
// their order (so that gathered words order as the words do), a byte at a
// time through tables.
class Gather {
 public:
  explicit Gather(uint64_t Varying) : mask_(Varying), bits_(std::popcount(Varying)) {
    int shift = 0;
    for (int byte = 0; byte < 8; ++byte) {
      const auto mask = static_cast<uint8_t>(Varying >> (8 * byte));
      if (mask == 0) continue;
      Byte& b = bytes_.emplace_back();
      b.Shift = 8 * byte;
      for (int v = 0; v < 256; ++v) {
        uint64_t out = 0;
        int at = 0;
        for (int bit = 0; bit < 8; ++bit)
          if ((mask >> bit) & 1) out |= static_cast<uint64_t>((v >> bit) & 1) << at++;
        b.Table[static_cast<std::size_t>(v)] = out << shift;
      }
      shift += std::popcount(mask);
    }
  }
  uint64_t Of(uint64_t W) const {
    uint64_t out = 0;
    for (const Byte& b : bytes_) out |= b.Table[(W >> b.Shift) & 0xFF];
    return out;
  }
  int Bits() const { return bits_; }
  uint64_t Mask() const { return mask_; }

 private:
  struct Byte {
    int Shift;
    uint64_t Table[256];
  };
  uint64_t mask_;
  int bits_;
  std::vector<Byte> bytes_;
};

// The highest Count set bits of Mask.
uint64_t HighestBits(uint64_t Mask, int Count) {
  uint64_t out = 0;
  for (; Count > 0 && Mask != 0; --Count) {
    const uint64_t bit = uint64_t{1} << (63 - std::countl_zero(Mask));
    out |= bit;
    Mask &= ~bit;
  }
  return out;
}

// The key's bits that differ between records, all its words' in order,
// cut into 64-bit pieces: pieces order as the keys do, one after the other,
// and hold fewer words than the key where most of its bits are alike
// (the prefix's and the next word's together, say).
class KeyPieces {
  static constexpr int MostWords = 8;

 public:
  // Varying: for each word of the key (the prefix first), its bits that
  // may differ.
  KeyPieces(const std::vector<uint64_t>& Varying, const ColumnKey& Shape) {
    pieces_.emplace_back();
    for (std::size_t w = 0; w < Varying.size(); ++w) {
      uint64_t left = Varying[w];
      while (left != 0) {
        if (pieces_.back().Bits == 64) pieces_.emplace_back();
        Piece& p = pieces_.back();
        const uint64_t part = HighestBits(left, 64 - p.Bits);
        left &= ~part;
        p.Parts.push_back({static_cast<int>(w), Gather(part)});
        p.Bits += std::popcount(part);
      }
    }
    if (!Shape.ByteWise()) return;
    // Where each key byte is the field's byte folded, a piece is the OR of
    // a table per field byte: the byte folded and its bits gathered at once.
    from_ = Shape.From();
    for (Piece& p : pieces_) {
      int below = p.Bits;
      for (const Part& part : p.Parts) {
        below -= part.Bits.Bits();
        for (std::size_t j = 0; j < 8; ++j) {
          const std::size_t k = 8 * static_cast<std::size_t>(part.Word) + j;
          const int at = 8 * (7 - static_cast<int>(j));
          if (((part.Bits.Mask() >> at) & 0xFF) == 0) continue;
          FieldByte& f = p.Bytes.emplace_back();
          f.At = k;
          for (int v = 0; v < 256; ++v)
            f.Table[static_cast<std::size_t>(v)] =
                part.Bits.Of(static_cast<uint64_t>(Shape.KeyByte(k, static_cast<uint8_t>(v))) << at) << below;
        }
      }
    }
    byteWise_ = true;
  }
  std::size_t Count() const { return pieces_.size(); }
  int Bits(std::size_t I) const { return pieces_[I].Bits; }
  // Piece I of the record's key.
  uint64_t Of(ColumnKey& Key, const uint8_t* Record, std::size_t I) const {
    uint64_t out = 0;
    if (byteWise_) {
      const uint8_t* field = Record + from_;
      for (const FieldByte& f : pieces_[I].Bytes) out |= f.Table[field[f.At]];
      return out;
    }
    const Piece& piece = pieces_[I];
    // The words the piece takes, the key made once (a few words' room
    // here; a longer key's words each made on their own).
    uint64_t words[MostWords];
    const bool once = !piece.Parts.empty() && piece.Parts.back().Word < MostWords;
    if (once) Key.WordsOf(Record, words, piece.Parts.back().Word + 1);
    for (const Part& part : piece.Parts) {
      const uint64_t word = once ? words[part.Word] : part.Word == 0 ? Key.Prefix(Record) : Key.Word(Record, part.Word);
      out = part.Bits.Bits() == 64 ? part.Bits.Of(word) : (out << part.Bits.Bits()) | part.Bits.Of(word);
    }
    return out;
  }
  // The first piece's first part, when it is the prefix's bits.
  const Gather* PrefixPart() const {
    const Piece& p = pieces_[0];
    return !p.Parts.empty() && p.Parts[0].Word == 0 ? &p.Parts[0].Bits : nullptr;
  }

 private:
  struct Part {
    int Word;
    Gather Bits;
  };
  struct FieldByte {
    std::size_t At;  // in the field
    uint64_t Table[256];
  };
  struct Piece {
    std::vector<Part> Parts;
    int Bits = 0;
    std::vector<FieldByte> Bytes;
  };
  std::vector<Piece> pieces_;
  bool byteWise_ = false;
  std::size_t from_ = 0;
};

// The top Digit of a piece's Bits bits.
inline uint64_t TopOf(uint64_t Piece, int Bits, int Digit) { return Digit == 0 ? 0 : Piece >> (Bits - Digit); }

void InsertionSort(Item* At, std::size_t N) {
  for (std::size_t i = 1; i < N; ++i) {
    const Item v = At[i];
    std::size_t j = i;
    for (; j > 0 && At[j - 1].Key > v.Key; --j) At[j] = At[j - 1];
    At[j] = v;
  }
}

// The items of one range, in record order, sorted by key, equal keys
// staying in record order: a stable radix sort through Scratch from the
// highest byte of the key where they differ down, each part on its own
// (small parts by insertion), or for a very large range by key and record
// number.
void SortRange(Item* At, std::size_t N, std::vector<Item>& Scratch) {
  if (N < 2) return;
  if (N <= SmallRange) return InsertionSort(At, N);
  uint64_t any = 0, all = ~uint64_t{0};
  for (std::size_t i = 0; i < N; ++i) {
    any |= At[i].Key;
    all &= At[i].Key;
  }
  const uint64_t varying = any ^ all;
  if (varying == 0) return;
  constexpr std::size_t MostScratch = std::size_t{1} << 18;
  if (N > MostScratch) {
    std::sort(At, At + N, [](const Item& A, const Item& B) { return A.Key != B.Key ? A.Key < B.Key : A.Record < B.Record; });
    return;
  }
  if (Scratch.size() < N) Scratch.resize(N);
  // A digit wide enough that its parts are small (a few records each).
  const int width = std::clamp(static_cast<int>(std::bit_width(N / 8)), 8, MostDigit);
  const std::size_t values = std::size_t{1} << width;
  const uint64_t mask = values - 1;
  const int shift = std::max(0, 63 - std::countl_zero(varying) - (width - 1));
  uint32_t start[(std::size_t{1} << MostDigit) + 1];
  std::fill(start, start + values + 1, 0);
  for (std::size_t i = 0; i < N; ++i) ++start[((At[i].Key >> shift) & mask) + 1];
  for (std::size_t b = 0; b < values; ++b) start[b + 1] += start[b];
  Item* to = Scratch.data();
  {
    uint32_t place[std::size_t{1} << MostDigit];
    std::copy(start, start + values, place);
    for (std::size_t i = 0; i < N; ++i) to[place[(At[i].Key >> shift) & mask]++] = At[i];
  }
  std::memcpy(At, to, N * sizeof(Item));
  if (shift == 0) return;  // the whole key taken
  for (std::size_t b = 0; b < values; ++b)
    if (start[b + 1] - start[b] > 1) SortRange(At + start[b], start[b + 1] - start[b], Scratch);
}

// Items sorted by record number (a stable radix sort through Scratch).
void SortByRecord(Item* At, std::size_t N, std::vector<Item>& Scratch) {
  uint32_t most = 0;
  for (std::size_t i = 0; i < N; ++i) most |= static_cast<uint32_t>(At[i].Record);
  if (Scratch.size() < N) Scratch.resize(N);
  Item* from = At;
  Item* to = Scratch.data();
  for (int shift = 0; shift < 32 && (most >> shift) != 0; shift += 8) {
    std::size_t count[257] = {};
    for (std::size_t i = 0; i < N; ++i) ++count[((static_cast<uint32_t>(from[i].Record) >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (std::size_t i = 0; i < N; ++i) to[count[(static_cast<uint32_t>(from[i].Record) >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != At) std::memcpy(At, from, N * sizeof(Item));
}

// Places First to First + Size of the prefixes and the order sorted by
// prefix, equal prefixes in record order. Ordered: the records there are
// in record order already. A large range is first split in place by its
// highest differing byte (which loses the record order: its parts are put
// in record order again when they are sorted), so that the copies a range
// is sorted in stay small.
void SortPlaces(uint64_t* Prefix, int32_t* Order, std::size_t First, std::size_t Size, bool Ordered, std::vector<Item>& Local,
                std::vector<Item>& Scratch) {
  if (Size < 2) return;
  constexpr std::size_t MostLocal = std::size_t{1} << 16;
  if (Size <= MostLocal) {
    Local.resize(Size);
    for (std::size_t i = 0; i < Size; ++i) Local[i] = {Prefix[First + i], Order[First + i]};
    if (!Ordered) SortByRecord(Local.data(), Size, Scratch);
    SortRange(Local.data(), Size, Scratch);
    for (std::size_t i = 0; i < Size; ++i) {
      Prefix[First + i] = Local[i].Key;
      Order[First + i] = Local[i].Record;
    }
    return;
  }
  uint64_t* p = Prefix + First;
  int32_t* o = Order + First;
  uint64_t any = 0, all = ~uint64_t{0};
  for (std::size_t i = 0; i < Size; ++i) {
    any |= p[i];
    all &= p[i];
  }
  if (any == all) {
    // One prefix: only the record order to mend.
    if (Ordered) return;
    std::sort(o, o + Size);
    return;
  }
  const int shift = std::max(0, 63 - std::countl_zero(any ^ all) - 7);
  const auto digit = [shift](uint64_t K) { return static_cast<std::size_t>((K >> shift) & 0xFF); };
  std::size_t start[257] = {};
  for (std::size_t i = 0; i < Size; ++i) ++start[digit(p[i]) + 1];
  for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
  std::size_t next[256];
  std::copy(start, start + 256, next);
  for (std::size_t b = 0; b < 256; ++b)
    while (next[b] < start[b + 1]) {
      uint64_t k = p[next[b]];
      int32_t r = o[next[b]];
      for (std::size_t d = digit(k); d != b; d = digit(k)) {
        std::swap(k, p[next[d]]);
        std::swap(r, o[next[d]]);
        ++next[d];
      }
      p[next[b]] = k;
      o[next[b]] = r;
      ++next[b];
    }
  for (int b = 0; b < 256; ++b) {
    const std::size_t size = start[b + 1] - start[b];
    if (shift == 0) {
      if (size > 1) std::sort(o + start[b], o + start[b + 1]);  // the whole prefix taken: record order
    } else {
      SortPlaces(Prefix, Order, First + start[b], size, false, Local, Scratch);
    }
  }
}

bool TestBit(const std::vector<uint64_t>& Bits, std::size_t I) { return ((Bits[I >> 6] >> (I & 63)) & 1) != 0; }
void SetBit(std::vector<uint64_t>& Bits, std::size_t I) {
  std::atomic_ref<uint64_t>(Bits[I >> 6]).fetch_or(uint64_t{1} << (I & 63), std::memory_order_relaxed);
}
// The first set bit from I on, or End.
std::size_t NextSet(const std::vector<uint64_t>& Bits, std::size_t I, std::size_t End) {
  while (I < End) {
    const uint64_t w = Bits[I >> 6] >> (I & 63);
    if (w != 0) return std::min(End, I + static_cast<std::size_t>(std::countr_zero(w)));
    I = (I | 63) + 1;
  }
  return End;
}

// Runs Task(W, I) for I from 0 to Count - 1 on the workers (W: which of
// them), each taking the next; returns when every I is done. A worker woken
// late finds nothing left and touches only the shared count it keeps alive.
template <class Task>
void EachTask(WorkerPool& Workers, std::size_t Count, const Task& T) {
  if (Count == 0) return;
  struct Shared {
    std::atomic<std::size_t> Next{0};
    std::atomic<std::size_t> Done{0};
  };
  const auto shared = std::make_shared<Shared>();
  for (std::size_t w = 0; w < std::max<std::size_t>(Workers.Threads(), 1); ++w)
    Workers.Submit([shared, w, Count, &T] {
      for (std::size_t i = shared->Next.fetch_add(1); i < Count; i = shared->Next.fetch_add(1)) {
        T(w, i);
        if (shared->Done.fetch_add(1) + 1 == Count) shared->Done.notify_all();
      }
    });
  for (std::size_t d = shared->Done.load(); d < Count; d = shared->Done.load()) shared->Done.wait(d);
}

std::size_t Workers() { return WorkerPool::Spare(7); }

}  // namespace

bool PrefixSortFits(const dBaseFile& Table) {
  // A prefix, a record number and a byte a record, within the key sorter's
  // own memory.
  const NdxSortLimits& limits = NdxSortBounds();
  const std::size_t runs = (limits.Workers == NdxMachineWorkers ? Workers() : limits.Workers) + 1;
  return static_cast<uint64_t>(std::max<int32_t>(Table.RecordCount, 0)) * (sizeof(Item) + 1) <= runs * limits.RunBytes;
}

bool PrefixSortRecords(dBaseFile& Table, int16_t Field, bool Descending, RecordList& Order, std::vector<uint64_t>* Starts) {
  Order.clear();
  const auto n = static_cast<std::size_t>(std::max<int32_t>(Table.RecordCount, 0));
  std::vector<uint64_t> starts((n + 63) / 64, 0);
  if (n == 0) {
    if (Starts) Starts->swap(starts);
    return true;
  }
  WorkerPool& pool = ColumnWorkers();
  const std::size_t threads = std::max<std::size_t>(pool.Threads(), 1);
  std::vector<ColumnKey> keys;
  for (std::size_t w = 0; w < threads; ++w) keys.emplace_back(Table, Field, Descending);
  const ColumnKey& shape = keys[0];
  const ColumnPassLimits& limits = ColumnPassBounds();
  int32_t per = limits.StretchRecords;
  if (per <= 0)
    per = static_cast<int32_t>(std::max<std::size_t>({std::size_t{1}, (std::size_t{1} << 20) / static_cast<std::size_t>(Table.RecordLength),
                                                      (n + MostStretches - 1) / MostStretches}));
  const std::size_t stretches = RecordStretchCount(Table, per);
  const std::size_t from = shape.From(), length = shape.FieldLength();
  const bool mapped = shape.BytesMapped();

  // The progress over all passes: the table's passes one after the other.
  BrowseProgress progress(Table);
  int pass = 0;
  int passes = 2 + shape.Words();  // at most; made exact once the pieces are known
  const auto done = [&](int32_t Records) {
    progress.Record(static_cast<int32_t>((static_cast<int64_t>(pass) * static_cast<int64_t>(n) + Records) / passes));
  };
  const auto length1 = static_cast<std::size_t>(Table.RecordLength);

  // Where the prefixes differ, and where the field's bytes do (eight bytes
  // a word, the last word's room past the field left zero).
  const std::size_t fieldWords = (length + 7) / 8;
  struct Seen {
    uint64_t Any = 0, All = ~uint64_t{0};
    std::vector<uint64_t> AnyWord, AllWord;
  };
  std::vector<Seen> seen(threads);
  // Text in a single-byte page: the prefix's differing bits follow from the
  // field's bytes', and its top 16 bits from the field's first two bytes,
  // so no key is made in this pass.
  const bool byteWise = shape.ByteWise();
  // And each stretch's count of records per top 16 bits of the prefix,
  // kept as the values met and their counts (a worker counts in a table of
  // its own and lists the values it met): where the bits that put the
  // records in place lie in them, the pass that counts those bits has
  // nothing to read. A stretch that meets too many values stops the lists.
  constexpr std::size_t TopValues = std::size_t{1} << 16;
  struct TopCount {
    uint16_t Value;
    uint32_t Count;
  };
  std::vector<std::vector<TopCount>> tops(stretches);
  std::vector<std::vector<uint32_t>> topRow(threads);
  std::vector<std::vector<uint16_t>> topMet(threads);
  const std::size_t mostMet = std::max<std::size_t>(256, static_cast<std::size_t>(per) / 8);
  std::atomic<bool> counted{true};
  for (Seen& s : seen) {
    s.AnyWord.assign(fieldWords, 0);
    s.AllWord.assign(fieldWords, ~uint64_t{0});
  }
  // The prefixes and the record numbers side by side, in the order's own
  // room, made ready while the table is read: each stretch's share of the
  // prefixes' room and of the order's pages by the worker that reads it
  // (so that the system maps them side by side, and no one worker meets
  // the page faults of 40 MB of new memory at ten million records, which
  // took longer than the pass), the order's zeros written on a worker
  // meanwhile.
  LargeArray<uint64_t> prefix(n);
  Order.reserve(n);
  int32_t* room = Order.data();
  std::future<void> sized = pool.Submit([&] { Order.resize(n); });
  // The order's room is the caller's: whichever way this ends, it is
  // not left to a worker still making it.
  struct Sized {
    std::future<void>& Made;
    ~Sized() { Made.wait(); }
  } sizedAtEnd{sized};
  const auto touch = [&](std::size_t From, std::size_t Count) {
    for (std::size_t i = From; i < From + Count; i += 512) prefix[i] = 0;
    LargeMemoryPrepare(room + From, Count * sizeof(int32_t));
  };
  if (!EachRecordStretch(Table, pool, per, [&](const RecordStretch& S) {
        Seen& s = seen[S.Worker];
        touch(static_cast<std::size_t>(S.From - 1), static_cast<std::size_t>(S.Count));
        ColumnKey& key = keys[S.Worker];
        uint64_t any = s.Any, all = s.All;
        uint64_t* anyWord = s.AnyWord.data();
        uint64_t* allWord = s.AllWord.data();
        std::vector<uint32_t>& row = topRow[S.Worker];
        std::vector<uint16_t>& met = topMet[S.Worker];
        const bool counting = counted.load(std::memory_order_relaxed);
        if (counting && row.empty()) row.assign(TopValues, 0);
        const auto count = [&](std::size_t V) {
          if (row[V]++ == 0) met.push_back(static_cast<uint16_t>(V));
        };
        for (int32_t k = 0; k < S.Count; ++k) {
          const uint8_t* record = S.Bytes + static_cast<std::size_t>(k) * length1;
          const uint8_t* field = record + from;
          if (!byteWise) {
            const uint64_t p = key.Prefix(record);
            any |= p;
            all &= p;
            if (counting) count(p >> 48);
          } else if (counting) {
            count(static_cast<std::size_t>(field[0]) << 8 | (length > 1 ? field[1] : 0));
          }
          if (mapped) {
            std::size_t i = 0;
            for (; 8 * i + 8 <= length; ++i) {
              uint64_t w;
              std::memcpy(&w, field + 8 * i, 8);
              anyWord[i] |= w;
              allWord[i] &= w;
            }
            if (i < fieldWords) {
              uint64_t w = 0;
              if (length >= 8) {
                // The field's last eight bytes, the ones before this word's shifted out.
                std::memcpy(&w, field + length - 8, 8);
                w >>= 8 * (8 * i + 8 - length);
              } else {
                for (std::size_t b = 8 * i; b < length; ++b) w |= static_cast<uint64_t>(field[b]) << (8 * (b - 8 * i));
              }
              anyWord[i] |= w;
              allWord[i] &= w;
            }
          }
        }
        s.Any = any;
        s.All = all;
        if (counting && (met.size() > mostMet ||
                         static_cast<std::size_t>(S.From - 1 + S.Count) == std::min(n, (S.Index + 1) * static_cast<std::size_t>(per)))) {
          // The stretch's end (or too many values): its list made, the table cleared.
          if (met.size() > mostMet) counted.store(false);
          else
            for (const uint16_t v : met) tops[S.Index].push_back({v, row[v]});
          for (const uint16_t v : met) row[v] = 0;
          met.clear();
        }
        return true;
      }, done))
    return false;
  uint64_t any = 0, all = ~uint64_t{0};
  std::vector<uint64_t> anyWord(fieldWords, 0), allWord(fieldWords, ~uint64_t{0});
  for (const Seen& s : seen) {
    any |= s.Any;
    all &= s.All;
    for (std::size_t i = 0; i < fieldWords; ++i) {
      anyWord[i] |= s.AnyWord[i];
      allWord[i] &= s.AllWord[i];
    }
  }

  // The bits of each word of the key that differ between records: the
  // prefix's as seen; past it, where the key's bytes are the field's (or
  // their upper case), those the field's bytes allow.
  std::vector<uint64_t> varying(static_cast<std::size_t>(shape.Words()), 0);
  varying[0] = byteWise ? 0 : any ^ all;
  for (int w = byteWise ? 0 : 1; w < shape.Words(); ++w)
    for (std::size_t j = 0; j < 8; ++j) {
      const std::size_t k = (w == 0 ? 0 : shape.WordAt(w)) + j;
      uint8_t bits = 0xFF;
      if (k >= shape.Length()) {
        bits = 0;
      } else if (mapped) {
        const std::size_t raw = shape.RawAt(k);
        const auto byteOf = [raw](uint64_t W) { return static_cast<uint8_t>(W >> (8 * (raw % 8))); };
        bits = raw < length ? shape.ByteVarying(k, byteOf(anyWord[raw / 8]), byteOf(allWord[raw / 8])) : 0;
      }
      varying[static_cast<std::size_t>(w)] |= static_cast<uint64_t>(bits) << (8 * (7 - j));
    }
  const KeyPieces pieces(varying, shape);
  // The first, the counting (perhaps not made), the placing and a pass a further piece.
  passes = 3 + static_cast<int>(pieces.Count()) - 1;
  const int bits = pieces.Bits(0);
  const Gather* prefixBits = pieces.PrefixPart();
  int digit = std::clamp(limits.TopBits, 0, std::min(bits, 16));
  // Where the prefix's top 16 bits, counted in the first pass, hold a few
  // differing bits less than that, the records are put in place by those:
  // larger places, but one pass less over the table.
  const int counts = std::popcount(varying[0] >> 48);
  const bool fromCounts = counted.load() && prefixBits != nullptr && counts >= std::min(digit, std::max(digit - 3, 8));
  if (fromCounts) digit = std::min(digit, counts);
  const std::size_t buckets = std::size_t{1} << digit;

  // Each stretch's count of records per top bits, then their places.
  std::vector<uint32_t> places(stretches * buckets, 0);
  ++pass;
  if (fromCounts) {
    // The piece's top bits are the prefix's top bits that differ.
    // (Only for the values some stretch met.)
    std::vector<uint32_t> digitOf(TopValues);
    std::vector<uint8_t> met(TopValues, 0);
    for (const std::vector<TopCount>& list : tops)
      for (const TopCount& t : list) met[t.Value] = 1;
    for (std::size_t v = 0; v < TopValues; ++v) {
      if (met[v] == 0) continue;
      // (Counted by the field's first two bytes where the key was not made.)
      const uint64_t high = byteWise ? static_cast<uint64_t>(shape.KeyByte(0, static_cast<uint8_t>(v >> 8))) << 56 |
                                           static_cast<uint64_t>(shape.KeyByte(1, static_cast<uint8_t>(v))) << 48
                                     : static_cast<uint64_t>(v) << 48;
      digitOf[v] = static_cast<uint32_t>(TopOf(prefixBits->Of(high), prefixBits->Bits(), digit));
    }
    EachTask(pool, stretches, [&](std::size_t, std::size_t S) {
      uint32_t* count = places.data() + S * buckets;
      for (const TopCount& t : tops[S]) count[digitOf[t.Value]] += t.Count;
    });
  } else if (!EachRecordStretch(Table, pool, per, [&](const RecordStretch& S) {
        ColumnKey& key = keys[S.Worker];
        uint32_t* count = places.data() + S.Index * buckets;
        for (int32_t k = 0; k < S.Count; ++k)
          ++count[TopOf(pieces.Of(key, S.Bytes + static_cast<std::size_t>(k) * length1, 0), bits, digit)];
        return true;
      }, done))
    return false;
  std::vector<std::vector<TopCount>>().swap(tops);  // their room given back
  // A stretch's place in a bucket: the bucket's start and the counts of
  // the stretches before it there (worked out stretch by stretch, so that
  // the counts are read in the order they lie in memory).
  std::vector<std::size_t> bucketStart(buckets + 1, 0);
  {
    for (std::size_t s = 0; s < stretches; ++s)
      for (std::size_t b = 0; b < buckets; ++b) bucketStart[b + 1] += places[s * buckets + b];
    for (std::size_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
    std::vector<std::size_t> run(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t s = 0; s < stretches; ++s)
      for (std::size_t b = 0; b < buckets; ++b) {
        const uint32_t c = places[s * buckets + b];
        places[s * buckets + b] = static_cast<uint32_t>(run[b]);
        run[b] += c;
      }
  }
  ++pass;
  sized.wait();
  int32_t* order = Order.data();
  if (!EachRecordStretch(Table, pool, per, [&](const RecordStretch& S) {
        ColumnKey& key = keys[S.Worker];
        uint32_t* place = places.data() + S.Index * buckets;
        for (int32_t k = 0; k < S.Count; ++k) {
          const uint64_t g = pieces.Of(key, S.Bytes + static_cast<std::size_t>(k) * length1, 0);
          const uint32_t at = place[TopOf(g, bits, digit)]++;
          prefix[at] = g;
          order[at] = S.From + k;
        }
        return true;
      }, done))
    return false;
  std::vector<uint32_t>().swap(places);

  // Each bucket sorted by the rest of its prefixes (as items of its own).
  {
    std::vector<std::vector<Item>> local(threads), scratch(threads);
    EachTask(pool, buckets, [&](std::size_t W, std::size_t B) {
      SortPlaces(prefix.get(), order, bucketStart[B], bucketStart[B + 1] - bucketStart[B], true, local[W], scratch[W]);
    });
  }

  // Where each prefix begins.
  constexpr std::size_t Span = std::size_t{1} << 16;  // places a task takes (a multiple of 64)
  const std::size_t spans = (n + Span - 1) / Span;
  std::atomic<bool> tied{false};
  EachTask(pool, spans, [&](std::size_t, std::size_t S) {
    const std::size_t end = std::min(n, (S + 1) * Span);
    bool any = false;
    for (std::size_t p = S * Span; p < end; ++p) {
      if (p == 0 || prefix[p] != prefix[p - 1]) starts[p >> 6] |= uint64_t{1} << (p & 63);
      else any = true;
    }
    if (any) tied.store(true);
  });

  if (tied.load() && pieces.Count() > 1) {
    // The ties finished piece by piece: the tied records' next piece, by
    // record number (in the prefixes' room), then each group of equal
    // keys so far sorted by it, record order kept among equal pieces.
    uint64_t* word = prefix.get();
    LargeArray<uint8_t> open(n);  // by record: 1 while in a group of two or more
    EachTask(pool, spans, [&](std::size_t, std::size_t S) {
      const std::size_t end = std::min(n, (S + 1) * Span);
      for (std::size_t p = S * Span; p < end; ++p) {
        const bool alone = TestBit(starts, p) && (p + 1 == n || TestBit(starts, p + 1));
        open[static_cast<std::size_t>(Order[p] - 1)] = alone ? 0 : 1;
      }
    });
    for (std::size_t w = 1; w < pieces.Count(); ++w) {
      ++pass;
      if (!EachRecordStretch(Table, pool, per, [&](const RecordStretch& S) {
            ColumnKey& key = keys[S.Worker];
            for (int32_t k = 0; k < S.Count; ++k) {
              const auto r = static_cast<std::size_t>(S.From + k - 1);
              if (open[r] != 0) word[r] = pieces.Of(key, S.Bytes + static_cast<std::size_t>(k) * length1, w);
            }
            return true;
          }, done))
        return false;
      std::atomic<bool> still{false};
      std::vector<std::vector<Item>> local(threads), scratch(threads);
      constexpr std::size_t GroupSpan = std::size_t{1} << 13;
      const std::size_t groupSpans = (n + GroupSpan - 1) / GroupSpan;
      const std::vector<uint64_t> was = starts;  // the groups as they were: new starts go to starts
      EachTask(pool, groupSpans, [&](std::size_t W, std::size_t S) {
        // The groups that begin in this span (the last one may end beyond
        // it), their pieces gathered first, reading ahead.
        const std::size_t first = NextSet(was, S * GroupSpan, std::min(n, (S + 1) * GroupSpan));
        const std::size_t end = NextSet(was, std::min(n, (S + 1) * GroupSpan), n);
        if (first >= end) return;
        std::vector<Item>& items = local[W];
        items.resize(end - first);
        Item* at = items.data();
        for (std::size_t i = first; i < end; ++i) {
          if (i + 16 < end) __builtin_prefetch(word + order[i + 16] - 1);
          at[i - first] = {word[static_cast<std::size_t>(order[i] - 1)], order[i]};
        }
        bool left = false;
        const bool last = w + 1 == pieces.Count();  // no group left open to mark
        for (std::size_t p = first; p < end;) {
          const std::size_t q = NextSet(was, p + 1, end);
          Item* group = at + (p - first);
          const std::size_t size = q - p;
          if (size > 1) {
            SortRange(group, size, scratch[W]);
            for (std::size_t i = 0; i < size; ++i) {
              Order[p + i] = group[i].Record;
              const bool starts1 = i == 0 || group[i].Key != group[i - 1].Key;
              const bool ends = i + 1 == size || group[i + 1].Key != group[i].Key;
              if (i > 0 && starts1) SetBit(starts, p + i);
              if (last) continue;
              if (starts1 && ends) open[static_cast<std::size_t>(group[i].Record - 1)] = 0;
              else left = true;
            }
          }
          p = q;
        }
        if (left) still.store(true);
      });
      if (!still.load()) break;
    }
  }
  if (Starts) Starts->swap(starts);
  return true;
}
