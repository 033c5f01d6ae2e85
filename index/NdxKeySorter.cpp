#include "index/NdxKeySorter.h"

#include <algorithm>
#include <cstring>

#include "files/BlockWriter.h"
#include "files/PlatformFile.h"
#include "util/Bytes.h"

namespace {
constexpr std::size_t RecordBytes = 4;
constexpr std::size_t MostPerRead = 65535;  // entries of one transfer of the file layer
constexpr std::size_t FewestPerRead = 16;
constexpr std::size_t Ahead = 8;  // entries fetched ahead of their use
constexpr std::size_t SmallGroup = 48;  // items a run's sort orders by comparison
}  // namespace

NdxSortLimits& NdxSortBounds() {
  static NdxSortLimits limits;
  return limits;
}

// Reads one sorted run of the scratch file in pieces of Capacity entries.
class NdxKeySorter::RunReader {
 public:
  RunReader(NdxKeySorter& Sorter, const Run& R, std::size_t Capacity)
      : sorter_(Sorter), next_(R.First), left_(R.Count), capacity_(std::clamp(Capacity, FewestPerRead, MostPerRead)) {
    buffer_.resize(capacity_ * Sorter.entrySize_);
  }
  // Moves to the next entry; false at the end of the run or on a failure.
  bool Advance() {
    if (++at_ < held_) return Take();
    if (left_ == 0) return false;
    const auto n = static_cast<uint16_t>(std::min<int64_t>(left_, static_cast<int64_t>(capacity_)));
    if (FileRead(sorter_.scratch_, next_, buffer_.data(), n) != n) {
      sorter_.failed_ = true;
      return false;
    }
    next_ += n;
    left_ -= n;
    held_ = n;
    at_ = 0;
    return Take();
  }
  const uint8_t* Entry() const { return entry_; }

 private:
  bool Take() {
    entry_ = buffer_.data() + at_ * sorter_.entrySize_;
    return true;
  }
  NdxKeySorter& sorter_;
  int64_t next_, left_;
  const std::size_t capacity_;
  std::vector<uint8_t> buffer_;
  std::size_t held_ = 0, at_ = 0;
  const uint8_t* entry_ = nullptr;
};

NdxKeySorter::NdxKeySorter(int16_t KeyLength, bool Numeric, std::string Scratch)
    : keyLength_(KeyLength),
      numeric_(Numeric),
      entrySize_(static_cast<std::size_t>(KeyLength) + RecordBytes),
      limits_(NdxSortBounds()),
      scratchPath_(std::move(Scratch)) {
  runEntries_ = std::max<std::size_t>(1, limits_.RunBytes / (entrySize_ + 2 * sizeof(Item)));
}

NdxKeySorter::~NdxKeySorter() {
  readers_.clear();
  if (!scratch_.IsOpen()) return;
  FileClose(scratch_);
  // A scratch file left behind is harmless (the next build removes it).
  TheFileEnv().Remove(scratch_.Path);
}

NdxKeySorter::Words NdxKeySorter::WordsOf(const uint8_t* Entry) const {
  Words w{{0, 0, 0}};
  if (numeric_) {
    double value = GetLEDouble(Entry);
    if (value == 0) value = 0;  // -0 sorts with 0
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    w.W[0] = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
    return w;
  }
  const uint8_t* key = Entry;
  uint8_t padded[24] = {};
  if (keyLength_ < 24) {
    // A short key is compared with zeros after it, the same for every key.
    std::memcpy(padded, Entry, static_cast<std::size_t>(keyLength_));
    key = padded;
  }
  for (int i = 0; i < 3; ++i) w.W[i] = NdxBigEndianWord(key + 8 * i);
  return w;
}

bool NdxKeySorter::Add(const uint8_t* Key, int32_t Record) {
  if (failed_ || finished_) return false;
  if (items_.size() == runEntries_ && !SpillRun()) return false;
  if (entries_.capacity() == 0) {
    // The whole run's room at once: pages of it not yet written cost nothing.
    entries_.reserve(runEntries_ * entrySize_);
    items_.reserve(runEntries_);
    spread_.reserve(runEntries_);
  }
  const std::size_t at = entries_.size();
  entries_.resize(at + entrySize_);
  std::memcpy(entries_.data() + at, Key, static_cast<std::size_t>(keyLength_));
  PutLE32(entries_.data() + at + keyLength_, static_cast<uint32_t>(Record));
  items_.push_back({WordsOf(entries_.data() + at), static_cast<uint32_t>(items_.size())});
  ++count_;
  return true;
}

void NdxKeySorter::SortRun() {
  const uint8_t* base = entries_.data();
  const std::size_t size = entrySize_;
  auto less = [&](const Item& A, const Item& B) {
    const int c = Compare(A.Key, base + A.Slot * size, B.Key, base + B.Slot * size);
    return c != 0 ? c < 0 : A.Slot < B.Slot;  // equal keys in the order added
  };
  if (std::is_sorted(items_.begin(), items_.end(), less)) return;  // keys that came in order
  spread_.resize(items_.size());
  RadixSort(items_.data(), spread_.data(), items_.size(), 0, true, less);
}

// Sorts the N items at Data, whose keys agree in their first Depth bytes, by
// the byte at Depth (a most-significant-digit radix sort over the three
// words): they are spread into Other, the same place in the other array, and
// each group is sorted there in turn. A small group, or one whose words are
// used up, is sorted by comparison and, when it lies in the scratch array,
// copied back to the items (InItems tells where Data lies).
template <class Less>
void NdxKeySorter::RadixSort(Item* Data, Item* Other, std::size_t N, int Depth, bool InItems, const Less& Before) {
  const int last = numeric_ ? 8 : 24;
  if (N <= SmallGroup || Depth >= last) {
    std::sort(Data, Data + N, Before);
    if (!InItems) std::copy(Data, Data + N, Other);
    return;
  }
  auto digit = [Depth](const Item& I) {
    return static_cast<std::size_t>(I.Key.W[Depth / 8] >> (56 - 8 * (Depth % 8)) & 0xFF);
  };
  std::size_t start[257] = {};
  for (std::size_t i = 0; i < N; ++i) ++start[digit(Data[i]) + 1];
  if (start[digit(Data[0]) + 1] == N) return RadixSort(Data, Other, N, Depth + 1, InItems, Before);  // one byte value
  for (int b = 1; b <= 256; ++b) start[b] += start[b - 1];
  std::size_t next[256];
  std::copy(start, start + 256, next);
  for (std::size_t i = 0; i < N; ++i) Other[next[digit(Data[i])]++] = Data[i];
  for (int b = 0; b < 256; ++b) {
    const std::size_t n = start[b + 1] - start[b];
    if (n == 1 && InItems) Data[start[b]] = Other[start[b]];  // a group of one is in place at once
    if (n > 1) RadixSort(Other + start[b], Data + start[b], n, Depth + 1, !InItems, Before);
  }
}

bool NdxKeySorter::OpenScratch() {
  if (scratch_.IsOpen()) return true;
  if (!FileCreateFresh(scratch_, scratchPath_, static_cast<uint16_t>(entrySize_))) failed_ = true;
  return !failed_;
}

bool NdxKeySorter::SpillRun() {
  if (!OpenScratch()) return false;
  SortRun();
  // The entries in sorted order, gathered into pieces of up to MostPerRead
  // entries, each written in one transfer.
  const int64_t first = scratchEntries_;
  const std::size_t piece = std::min(MostPerRead, std::max<std::size_t>(1, BlockWriter::Capacity / entrySize_));
  std::vector<uint8_t> gathered(piece * entrySize_);
  for (std::size_t i = 0; i < items_.size() && !failed_; i += piece) {
    const std::size_t n = std::min(piece, items_.size() - i);
    for (std::size_t k = 0; k < n; ++k) {
      if (i + k + Ahead < items_.size()) __builtin_prefetch(entries_.data() + items_[i + k + Ahead].Slot * entrySize_);
      std::memcpy(gathered.data() + k * entrySize_, entries_.data() + items_[i + k].Slot * entrySize_, entrySize_);
    }
    const auto count = static_cast<uint16_t>(n);
    failed_ = FileWrite(scratch_, first + static_cast<int64_t>(i), gathered.data(), count) != count;
  }
  runs_.push_back({first, static_cast<int64_t>(items_.size())});
  scratchEntries_ += static_cast<int64_t>(items_.size());
  ++spilled_;
  entries_.clear();
  items_.clear();
  return !failed_;
}

bool NdxKeySorter::Finish() {
  if (finished_ || failed_) return !failed_;
  finished_ = true;
  if (runs_.empty()) {
    SortRun();
    inMemory_ = true;
    return true;
  }
  if (!items_.empty() && !SpillRun()) return false;
  std::vector<uint8_t>().swap(entries_);
  std::vector<Item>().swap(items_);
  std::vector<Item>().swap(spread_);
  // Passes over the runs until one merge can take them all; each group of
  // FanIn neighbouring runs becomes one run in its place, so that earlier
  // entries stay in earlier runs (the merge's tie order).
  const std::size_t fanIn = std::max<std::size_t>(2, limits_.FanIn);
  while (runs_.size() > fanIn) {
    std::vector<Run> merged;
    for (std::size_t from = 0; from < runs_.size(); from += fanIn) {
      const std::size_t to = std::min(runs_.size(), from + fanIn);
      if (to - from == 1) {
        merged.push_back(runs_[from]);
        continue;
      }
      const int64_t first = scratchEntries_;
      BlockWriter out(scratch_);
      if (!StartMerge(from, to)) return false;
      int64_t n = 0;
      const uint8_t* entry = nullptr;
      while (MergeNext(entry)) {
        if (!out.Put(first + n, entry, 1)) failed_ = true;
        if (failed_) return false;
        ++n;
      }
      if (!out.Flush() || failed_) return !(failed_ = true);
      merged.push_back({first, n});
      scratchEntries_ += n;
    }
    runs_ = std::move(merged);
  }
  return StartMerge(0, runs_.size());
}

bool NdxKeySorter::StartMerge(std::size_t From, std::size_t To) {
  readers_.clear();
  heap_.clear();
  pending_ = false;
  const std::size_t each = limits_.MergeBytes / (To - From) / entrySize_;
  for (std::size_t r = From; r < To; ++r) {
    readers_.push_back(std::make_unique<RunReader>(*this, runs_[r], each));
    RunReader& reader = *readers_.back();
    if (reader.Advance())
      heap_.push_back({WordsOf(reader.Entry()), reader.Entry(), static_cast<uint32_t>(readers_.size() - 1)});
    if (failed_) return false;
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](const Head& A, const Head& B) { return Before(B, A); });
  return true;
}

bool NdxKeySorter::Before(const Head& A, const Head& B) const {
  const int c = Compare(A.Key, A.Entry, B.Key, B.Entry);
  return c != 0 ? c < 0 : A.Reader < B.Reader;  // equal keys: the earlier run first
}

// The smallest current entry of the readers. The reader handed out last moves
// on first, and its place in the heap is mended by sifting it down.
bool NdxKeySorter::MergeNext(const uint8_t*& Entry) {
  if (pending_) {
    Head& top = heap_[0];
    RunReader& reader = *readers_[top.Reader];
    if (reader.Advance()) {
      top.Entry = reader.Entry();
      top.Key = WordsOf(top.Entry);
    } else {
      if (failed_) return false;
      top = heap_.back();
      heap_.pop_back();
    }
    const std::size_t n = heap_.size();
    std::size_t i = 0;
    for (;;) {
      std::size_t least = i;
      const std::size_t l = 2 * i + 1, r = l + 1;
      if (l < n && Before(heap_[l], heap_[least])) least = l;
      if (r < n && Before(heap_[r], heap_[least])) least = r;
      if (least == i) break;
      std::swap(heap_[i], heap_[least]);
      i = least;
    }
  }
  if (heap_.empty()) return false;
  pending_ = true;
  Entry = heap_[0].Entry;
  return true;
}

bool NdxKeySorter::Next(const uint8_t*& Key, int32_t& Record) {
  if (failed_ || !finished_) return false;
  const uint8_t* entry = nullptr;
  if (inMemory_) {
    if (handed_ == items_.size()) return false;
    // The entries lie in the order added: the ones a few places on are
    // fetched ahead.
    if (handed_ + Ahead < items_.size()) __builtin_prefetch(entries_.data() + items_[handed_ + Ahead].Slot * entrySize_);
    entry = entries_.data() + items_[handed_++].Slot * entrySize_;
  } else if (!MergeNext(entry)) {
    return false;
  }
  Key = entry;
  Record = static_cast<int32_t>(GetLE32(entry + keyLength_));
  return true;
}
