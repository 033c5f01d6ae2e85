#include "index/NdxKeySorter.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "util/Bytes.h"

namespace {
constexpr std::size_t RecordBytes = 4;
constexpr std::size_t PackedRead = std::size_t{256} << 10;  // bytes of packed blocks read at once
constexpr uint8_t Blank = ' ';  // the trailing byte a packed entry leaves out
constexpr std::size_t Ahead = 8;  // entries fetched ahead of their use
constexpr std::size_t SmallGroup = 48;  // items a run's sort orders by comparison
constexpr std::size_t MostWorkers = 7;  // enough to sort as fast as the records are read
}  // namespace

NdxSortLimits& NdxSortBounds() {
  static NdxSortLimits limits;
  return limits;
}

// One piece of a merge: the runs' stretches it takes, and what is made of them.
struct NdxKeySorter::Merging {
  struct Load {  // a stretch of a run on a scratch file
    const Run* Source;
    int64_t From;  // its first entry in the run
    std::size_t Count;
    std::size_t Offset;  // entries into Read
  };
  // Kept from piece to piece, so that their pages are not asked of the
  // system anew each time.
  LargeVector<uint8_t> Read;  // the stretches of runs on the scratch file
  LargeVector<uint8_t> Merged;
  std::vector<uint8_t> Packed;  // the packed bytes of a stretch as they are read
  std::vector<Load> Loads;
  std::vector<Span> Spans;
  int ReadFailure = 0;
  std::size_t ReadFile = 0;
  NdxSortedPiece Piece;
  std::future<void> Done;
};

NdxKeySorter::NdxKeySorter(int16_t KeyLength, bool Numeric, std::string Scratch, int64_t Expected)
    : keyLength_(KeyLength),
      numeric_(Numeric),
      entrySize_(static_cast<std::size_t>(KeyLength) + RecordBytes),
      // The room takes a run's sorted copy, or the run packed (two bytes
      // more an entry at most).
      roomStride_((std::max(sizeof(Item), entrySize_ + 2) + 7) / 8 * 8),
      limits_(NdxSortBounds()),
      scratchPath_(std::move(Scratch)),
      workers_(limits_.Workers == NdxMachineWorkers ? WorkerPool::Spare(MostWorkers) : limits_.Workers) {
  runEntries_ = std::max<std::size_t>(1, limits_.RunBytes / (entrySize_ + sizeof(Item) + roomStride_));
  toFile_ = Expected > static_cast<int64_t>((workers_.Threads() + 1) * runEntries_);
  scratch_.resize(std::max<std::size_t>(1, workers_.Threads()));
  scratchBytes_.assign(scratch_.size(), 0);
}

NdxKeySorter::~NdxKeySorter() {
  for (auto& b : sorting_)
    for (auto& f : b->Sorting)
      if (f.valid()) f.wait();
  for (BufferedFile& f : scratch_) {
    if (!f.IsOpen()) continue;
    FileClose(f);
    // A scratch file left behind is harmless (the next build removes it).
    TheFileEnv().Remove(f.Path);
  }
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
  if (!current_ && !TakeBatch()) return false;
  if (current_->Count == runEntries_ && !(StartSorting(std::move(current_), 1) && TakeBatch())) return false;
  Batch& b = *current_;
  uint8_t* entry = b.Entries.get() + b.Count * entrySize_;
  std::memcpy(entry, Key, static_cast<std::size_t>(keyLength_));
  PutLE32(entry + keyLength_, static_cast<uint32_t>(Record));
  ++b.Count;
  ++count_;
  return true;
}

// A run's room: a free one, a new one while fewer than the workers and one
// are in use, else the oldest run's, written to the scratch file first.
// Which runs leave memory depends only on the entries added, never on the
// workers' timing.
bool NdxKeySorter::TakeBatch() {
  if (free_.empty() && batches_ < workers_.Threads() + 1) {
    auto b = std::make_unique<Batch>();
    // Room for the whole run at once: pages not yet written cost nothing.
    b->Entries = LargeArray<uint8_t>(runEntries_ * entrySize_);
    b->Items = LargeArray<Item>(runEntries_);
    b->Room = LargeArray<uint64_t>(runEntries_ * roomStride_ / sizeof(uint64_t));
    free_.push_back(std::move(b));
    ++batches_;
  }
  if (free_.empty() && !Retire()) return false;
  current_ = std::move(free_.back());
  free_.pop_back();
  current_->Count = 0;
  return true;
}

bool NdxKeySorter::StartSorting(std::unique_ptr<Batch> B, std::size_t Pieces) {
  Batch& b = *B;
  b.Cuts.clear();
  for (std::size_t i = 0; i <= Pieces; ++i) b.Cuts.push_back(b.Count * i / Pieces);
  b.Samples.assign(Pieces, {});
  b.Failures.assign(Pieces, 0);
  b.Positions.clear();
  b.Blocks.assign(Pieces, {});
  if (toFile_) {
    // Its place on a file is taken now, in the order added.
    b.File = nextFile_++ % scratch_.size();
    if (!OpenScratch(b.File)) return false;
    for (std::size_t i = 0; i < Pieces; ++i) {
      b.Positions.push_back(scratchBytes_[b.File]);
      scratchBytes_[b.File] += RoomOnFile(b.Cuts[i + 1] - b.Cuts[i]);
    }
  }
  b.Sorting.clear();
  for (std::size_t i = 0; i < Pieces; ++i) b.Sorting.push_back(workers_.Submit([this, &b, i] { SortPiece(b, i); }));
  sorting_.push_back(std::move(B));
  return true;
}

uint8_t* NdxKeySorter::Sorted(Batch& B, std::size_t Piece) const {
  return reinterpret_cast<uint8_t*>(B.Room.get()) + B.Cuts[Piece] * roomStride_;
}

// Makes and sorts the items of a piece, copies their entries in that order to
// the piece's part of the room, keeps its samples and, when the run goes to
// the file at once, writes it there (on a worker).
void NdxKeySorter::SortPiece(Batch& B, std::size_t Piece) const {
  const std::size_t From = B.Cuts[Piece], To = B.Cuts[Piece + 1];
  Item* items = B.Items.get() + From;
  const std::size_t n = To - From;
  uint8_t* room = reinterpret_cast<uint8_t*>(B.Room.get()) + From * roomStride_;
  const uint8_t* base = B.Entries.get();
  const std::size_t size = entrySize_;
  for (std::size_t k = From; k < To; ++k) items[k - From] = {WordsOf(base + k * size), static_cast<uint32_t>(k)};
  auto less = [&](const Item& A, const Item& C) {
    const int c = Compare(A.Key, base + A.Slot * size, C.Key, base + C.Slot * size);
    return c != 0 ? c < 0 : A.Slot < C.Slot;  // equal keys in the order added
  };
  if (!std::is_sorted(items, items + n, less))  // keys that came in order stay
    RadixSort(items, reinterpret_cast<Item*>(room), n, 0, true, less);
  if (!B.Positions.empty() && Packs(n)) {
    // Packed in sorted order straight from the entries (the room's part in
    // the sort is over), then written.
    const std::size_t bytes = Pack(
        [&](std::size_t k) {
          if (k + Ahead < n) __builtin_prefetch(base + items[k + Ahead].Slot * size);
          return base + items[k].Slot * size;
        },
        n, room, B.Blocks[Piece], &B.Samples[Piece]);
    B.Failures[Piece] = FileWriteDetached(scratch_[B.File], B.Positions[Piece], room, bytes);
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (k + Ahead < n) __builtin_prefetch(base + items[k + Ahead].Slot * size);
    std::memcpy(room + k * size, base + items[k].Slot * size, size);
  }
  KeepSamples(B.Samples[Piece], room, 0, n);
  if (!B.Positions.empty()) B.Failures[Piece] = FileWriteDetached(scratch_[B.File], B.Positions[Piece], room, n * size);
}

// Sorts the N items at Data, whose keys agree in their first Depth bytes, by
// the byte at Depth (a most-significant-digit radix sort over the three
// words): they are spread into Other, the same place in the other array, and
// each group is sorted there in turn. A small group, or one whose words are
// used up, is sorted by comparison and, when it lies in the spread array,
// copied back to the items (InItems tells where Data lies).
template <class Less>
void NdxKeySorter::RadixSort(Item* Data, Item* Other, std::size_t N, int Depth, bool InItems, const Less& Before) const {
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

// A batch's runs, once sorted, join the runs to merge: from the file when
// they went there, else from memory (Keep) or written to the file now.
bool NdxKeySorter::Collect(Batch& B, bool Keep) {
  for (auto& f : B.Sorting) f.get();
  B.Sorting.clear();
  for (const int code : B.Failures)
    if (code != 0 && !failed_) {
      FileReportFailure(scratch_[B.File], code);
      failed_ = true;
    }
  for (std::size_t i = 0; i + 1 < B.Cuts.size() && !failed_; ++i) {
    Run run;
    run.Count = static_cast<int64_t>(B.Cuts[i + 1] - B.Cuts[i]);
    run.Samples = std::move(B.Samples[i]);
    if (!B.Positions.empty()) {
      run.File = B.File;
      run.First = B.Positions[i];
      run.Packed = Packs(static_cast<std::size_t>(run.Count));
      run.Blocks = std::move(B.Blocks[i]);
      ++spilled_;
    } else if (Keep) {
      run.Memory = Sorted(B, i);
    } else {
      ++spilled_;
      WriteEntries(run, Sorted(B, i));
    }
    runs_.push_back(std::move(run));
  }
  return !failed_;
}

// The oldest batch handed to the workers leaves memory and its room is free.
bool NdxKeySorter::Retire() {
  std::unique_ptr<Batch> b = std::move(sorting_.front());
  sorting_.pop_front();
  const bool ok = Collect(*b, false);
  b->Count = 0;
  free_.push_back(std::move(b));
  return ok;
}

std::vector<std::string> NdxKeySorter::ScratchPathsOf(const std::string& Scratch) {
  std::vector<std::string> paths = {Scratch};
  for (std::size_t k = 1; k < MostWorkers; ++k) paths.push_back(SideName(Scratch, "." + std::to_string(k + 1)));
  return paths;
}

std::string NdxKeySorter::ScratchPath(std::size_t File) const {
  return File == 0 ? scratchPath_ : SideName(scratchPath_, "." + std::to_string(File + 1));
}

bool NdxKeySorter::OpenScratch(std::size_t File) {
  if (scratch_[File].IsOpen()) return true;
  if (File == 0) {
    // Files a killed build with more workers left, which this one would not
    // make anew (and so not remove).
    for (std::size_t k = scratch_.size(); k < MostWorkers; ++k)
      if (TheFileEnv().Exists(ScratchPath(k))) TheFileEnv().Remove(ScratchPath(k));
  }
  if (!FileCreateFresh(scratch_[File], ScratchPath(File), 1)) failed_ = true;
  return !failed_;
}

template <class Bytes>
void NdxKeySorter::KeepSamples(Bytes& Samples, const uint8_t* Entries, int64_t From, std::size_t Count) const {
  const auto every = static_cast<int64_t>(std::max<std::size_t>(1, limits_.SampleEvery));
  const int64_t end = From + static_cast<int64_t>(Count);
  for (int64_t q = (From + every - 1) / every * every; q < end; q += every) {
    const uint8_t* e = Entries + static_cast<std::size_t>(q - From) * entrySize_;
    Samples.insert(Samples.end(), e, e + entrySize_);
  }
}

bool NdxKeySorter::Packs(std::size_t Count) const {
  return !numeric_ && keyLength_ <= 255 && Count * (entrySize_ + 2) <= UINT32_MAX;
}

int64_t NdxKeySorter::RoomOnFile(std::size_t Count) const {
  return static_cast<int64_t>(Count * (Packs(Count) ? entrySize_ + 2 : entrySize_));
}

template <class EntryAt>
std::size_t NdxKeySorter::Pack(const EntryAt& At, std::size_t Count, uint8_t* Out, std::vector<uint32_t>& Blocks,
                               std::vector<uint8_t>* Samples) const {
  const std::size_t every = std::max<std::size_t>(1, limits_.PackEvery);
  const std::size_t sampleEvery = std::max<std::size_t>(1, limits_.SampleEvery);
  const auto length = static_cast<std::size_t>(keyLength_);
  Blocks.clear();
  Blocks.reserve(Count / every + 2);
  uint8_t* out = Out;
  const uint8_t* last = nullptr;
  for (std::size_t k = 0; k < Count; ++k) {
    const uint8_t* e = At(k);
    if (k % every == 0) {
      Blocks.push_back(static_cast<uint32_t>(out - Out));
      last = nullptr;
    }
    if (Samples != nullptr && k % sampleEvery == 0) Samples->insert(Samples->end(), e, e + entrySize_);
    std::size_t shared = 0;
    if (last != nullptr) {  // eight bytes at a time, then byte by byte
      while (shared + 8 <= length && std::memcmp(last + shared, e + shared, 8) == 0) shared += 8;
      while (shared < length && last[shared] == e[shared]) ++shared;
    }
    std::size_t end = length;
    while (end > shared && e[end - 1] == Blank) --end;
    const std::size_t middle = end - shared;
    out[0] = static_cast<uint8_t>(shared);
    out[1] = static_cast<uint8_t>(middle);
    std::memcpy(out + 2, e + shared, middle);
    std::memcpy(out + 2 + middle, e + length, RecordBytes);
    out += 2 + middle + RecordBytes;
    last = e;
  }
  Blocks.push_back(static_cast<uint32_t>(out - Out));
  return static_cast<std::size_t>(out - Out);
}

void NdxKeySorter::Unpack(const uint8_t* In, std::size_t Skip, std::size_t Count, uint8_t* Out) const {
  const auto length = static_cast<std::size_t>(keyLength_);
  uint8_t spare[2][256 + RecordBytes];
  const uint8_t* last = nullptr;
  for (std::size_t i = 0; i < Skip + Count; ++i) {
    uint8_t* e = i < Skip ? spare[i & 1] : Out + (i - Skip) * entrySize_;
    const std::size_t shared = In[0], middle = In[1];
    if (shared != 0) std::memcpy(e, last, shared);
    std::memcpy(e + shared, In + 2, middle);
    std::memset(e + shared + middle, Blank, length - shared - middle);
    std::memcpy(e + length, In + 2 + middle, RecordBytes);
    In += 2 + middle + RecordBytes;
    last = e;
  }
}

int NdxKeySorter::ReadRun(const Run& R, int64_t From, std::size_t Count, uint8_t* Out, std::vector<uint8_t>& Packed) const {
  const BufferedFile& file = scratch_[R.File];
  if (!R.Packed) return FileReadDetached(file, R.First + From * static_cast<int64_t>(entrySize_), Out, Count * entrySize_);
  // Whole blocks, a stretch of them at a time, from the one holding From.
  const std::size_t every = std::max<std::size_t>(1, limits_.PackEvery);
  std::size_t block = static_cast<std::size_t>(From) / every;
  std::size_t skip = static_cast<std::size_t>(From) - block * every;
  const std::size_t last = (static_cast<std::size_t>(From) + Count - 1) / every;  // the block of the last entry
  while (Count > 0) {
    std::size_t end = block + 1;
    while (end <= last && R.Blocks[end + 1] - R.Blocks[block] <= PackedRead) ++end;
    const std::size_t bytes = R.Blocks[end] - R.Blocks[block];
    if (Packed.size() < bytes) Packed.resize(bytes);
    if (const int code = FileReadDetached(file, R.First + R.Blocks[block], Packed.data(), bytes); code != 0) return code;
    const std::size_t held = std::min<std::size_t>((end - block) * every, static_cast<std::size_t>(R.Count) - block * every);
    const std::size_t take = std::min(Count, held - skip);
    Unpack(Packed.data(), skip, take, Out);
    Out += take * entrySize_;
    Count -= take;
    skip = 0;
    block = end;
  }
  return 0;
}

bool NdxKeySorter::WriteEntries(Run& R, const uint8_t* Entries) {
  if (!OpenScratch(0)) return false;
  const auto count = static_cast<std::size_t>(R.Count);
  R.File = 0;
  R.First = scratchBytes_[0];
  R.Packed = Packs(count);
  const uint8_t* bytes = Entries;
  std::size_t size = count * entrySize_;
  std::vector<uint8_t> packed;
  if (R.Packed) {
    packed.resize(static_cast<std::size_t>(RoomOnFile(count)));
    size = Pack([&](std::size_t k) { return Entries + k * entrySize_; }, count, packed.data(), R.Blocks, nullptr);
    bytes = packed.data();
  }
  scratchBytes_[0] += static_cast<int64_t>(size);
  if (const int code = FileWriteDetached(scratch_[0], R.First, bytes, size); code != 0) {
    FileReportFailure(scratch_[0], code);
    failed_ = true;
  }
  return !failed_;
}

bool NdxKeySorter::Finish() {
  if (finished_ || failed_) return !failed_;
  finished_ = true;
  if (current_ && current_->Count > 0) {
    // The last run in pieces, one per worker and one more, sorted at once:
    // nothing else is left to overlap its sort with.
    const std::size_t least = std::max<std::size_t>(1, limits_.PieceEntries / 8);
    const std::size_t pieces = std::clamp<std::size_t>(current_->Count / least, 1, workers_.Threads() + 1);
    if (!StartSorting(std::move(current_), pieces)) return false;
  }
  current_.reset();
  free_.clear();
  if (toFile_ || !runs_.empty()) {
    // Runs went to the file: the others follow, so that the merge reads all
    // of them alike and the rooms are given back.
    while (!sorting_.empty())
      if (!Retire()) return false;
    free_.clear();
  } else {
    for (auto& b : sorting_)
      if (!Collect(*b, true)) return false;
  }
  // Passes over the runs until one merge can take them all; each group of
  // FanIn neighbouring runs becomes one run in its place, so that earlier
  // entries stay in earlier runs (the merge's tie order).
  const std::size_t fanIn = std::max<std::size_t>(2, limits_.FanIn);
  std::size_t nextFile = 0;
  while (runs_.size() > fanIn) {
    std::vector<Run> merged;
    for (std::size_t from = 0; from < runs_.size(); from += fanIn) {
      const std::size_t to = std::min(runs_.size(), from + fanIn);
      if (to - from == 1) {
        merged.push_back(std::move(runs_[from]));
        continue;
      }
      // The merged run goes to the scratch files in turn; its pieces are
      // merged, sampled and written by the workers side by side, and taken
      // here in order only for their samples.
      Run run;
      run.File = nextFile++ % scratch_.size();
      if (!OpenScratch(run.File)) return false;
      run.First = scratchBytes_[run.File];
      for (std::size_t r = from; r < to; ++r) run.Count += runs_[r].Count;
      scratchBytes_[run.File] += run.Count * static_cast<int64_t>(entrySize_);
      const BufferedFile& out = scratch_[run.File];
      const int64_t first = run.First;
      const bool ok = DrainRuns(
          from, to,
          [this, &out, first](NdxSortedPiece& P) {
            P.Out.clear();
            KeepSamples(P.Out, P.Entries, P.Start, P.Count);
            P.Failure = FileWriteDetached(out, first + P.Start * static_cast<int64_t>(entrySize_), P.Entries, P.Count * entrySize_);
          },
          [&](NdxSortedPiece& P) {
            if (P.Failure != 0) {
              FileReportFailure(out, P.Failure);
              return false;
            }
            run.Samples.insert(run.Samples.end(), P.Out.begin(), P.Out.end());
            return true;
          });
      if (!ok) return !(failed_ = true);
      merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
  }
  return true;
}

// Where the merge of runs From to To is cut into pieces: for each piece, the
// entries of each run that lie before its end. The pieces end at sampled
// keys, taken in merge order every PieceEntries / SampleEvery samples; in
// the run a sample comes from, the piece ends just before it; in an earlier
// run, after the entries with an equal key; in a later one, before them.
bool NdxKeySorter::Cuts(std::size_t From, std::size_t To, std::vector<std::vector<int64_t>>& Ends) {
  const std::size_t every = std::max<std::size_t>(1, limits_.SampleEvery);
  struct Sample {
    uint32_t Run;
    uint32_t Index;
    const uint8_t* Key;
  };
  std::vector<Sample> samples;
  for (std::size_t r = From; r < To; ++r) {
    const std::vector<uint8_t>& keys = runs_[r].Samples;
    for (std::size_t j = 0; j * entrySize_ < keys.size(); ++j)
      samples.push_back({static_cast<uint32_t>(r - From), static_cast<uint32_t>(j), keys.data() + j * entrySize_});
  }
  std::sort(samples.begin(), samples.end(), [this](const Sample& A, const Sample& B) {
    const int c = Compare(A.Key, B.Key);
    if (c != 0) return c < 0;
    return A.Run != B.Run ? A.Run < B.Run : A.Index < B.Index;
  });
  const std::size_t step = std::max<std::size_t>(1, limits_.PieceEntries / every);
  std::vector<const Sample*> chosen;
  for (std::size_t i = step; i < samples.size(); i += step) chosen.push_back(&samples[i]);
  // Each cut is found on its own, on the workers side by side (a cut reads
  // a window of entries of each run on a file).
  struct Found {
    std::vector<int64_t> Ends;
    int Failure = 0;
    std::size_t File = 0;
  };
  std::vector<Found> found(chosen.size());
  const auto findCut = [&](const Sample& Cut, Found& Into, std::vector<uint8_t>& Window, std::vector<uint8_t>& Packed) {
    std::vector<int64_t>& ends = Into.Ends;
    ends.assign(To - From, 0);
    for (std::size_t s = 0; s < ends.size(); ++s) {
      const Run& run = runs_[From + s];
      if (s == Cut.Run) {
        ends[s] = static_cast<int64_t>(Cut.Index * every);
        continue;
      }
      const bool equalBefore = s < Cut.Run;
      auto before = [&](const uint8_t* Entry) {
        const int c = Compare(Entry, Cut.Key);
        return c < 0 || (c == 0 && equalBefore);
      };
      // The samples of this run before the cut; the end lies after the last
      // of them and no later than the next.
      const std::size_t held = run.Samples.size() / entrySize_;
      std::size_t lo = 0, hi = held;
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (before(run.Samples.data() + mid * entrySize_)) lo = mid + 1;
        else hi = mid;
      }
      if (lo == 0) continue;
      const int64_t first = static_cast<int64_t>((lo - 1) * every + 1);
      const int64_t last = std::min<int64_t>(static_cast<int64_t>(lo * every), run.Count);
      const uint8_t* entries = run.Memory != nullptr ? run.Memory + static_cast<std::size_t>(first) * entrySize_ : Window.data();
      if (run.Memory == nullptr && first < last) {
        Into.Failure = ReadRun(run, first, static_cast<std::size_t>(last - first), Window.data(), Packed);
        Into.File = run.File;
        if (Into.Failure != 0) return;
      }
      int64_t k = 0, n = last - first;
      while (k < n) {  // the first entry of the window not before the cut
        const int64_t mid = (k + n) / 2;
        if (before(entries + static_cast<std::size_t>(mid) * entrySize_)) k = mid + 1;
        else n = mid;
      }
      ends[s] = first + k;
    }
  };
  const std::size_t tasks = std::min(chosen.size(), 4 * std::max<std::size_t>(1, workers_.Threads()));
  std::vector<std::future<void>> finding;
  for (std::size_t t = 0; t < tasks; ++t)
    finding.push_back(workers_.Submit([&, t] {
      std::vector<uint8_t> window(every * entrySize_), packed;
      for (std::size_t c = t; c < chosen.size(); c += tasks) {
        findCut(*chosen[c], found[c], window, packed);
        if (found[c].Failure != 0) return;
      }
    }));
  for (auto& f : finding) f.get();
  for (Found& f : found) {
    if (f.Failure != 0) {
      FileReportFailure(scratch_[f.File], f.Failure);
      failed_ = true;
      return false;
    }
    Ends.push_back(std::move(f.Ends));
  }
  std::vector<int64_t> all(To - From);
  for (std::size_t s = 0; s < all.size(); ++s) all[s] = runs_[From + s].Count;
  Ends.push_back(std::move(all));
  return true;
}

// The merge of runs From to To, piece by piece: a worker reads the piece's
// stretches of the runs on the file, merges them and does Work; the pieces
// are taken here in order. At most one piece more than there are workers is
// under way.
bool NdxKeySorter::DrainRuns(std::size_t From, std::size_t To, const PieceWork& Work, const PieceTake& Take) {
  std::vector<std::vector<int64_t>> ends;
  if (!Cuts(From, To, ends)) return false;
  std::vector<int64_t> at(To - From, 0);
  int64_t start = 0;
  bool ok = true;
  std::deque<std::unique_ptr<Merging>> flight;
  std::vector<std::unique_ptr<Merging>> spare;
  // The bytes of each run on a file that no piece reads again are given
  // up, a stretch at a time, so that the system need not write them out.
  std::vector<int64_t> dropped(To - From, 0);
  auto drop = [&](const Merging::Load& L) {
    const Run& run = *L.Source;
    const int64_t end = L.From + static_cast<int64_t>(L.Count);
    const std::size_t every = std::max<std::size_t>(1, limits_.PackEvery);
    const int64_t done = end == run.Count ? (run.Packed ? run.Blocks.back() : run.Count * static_cast<int64_t>(entrySize_))
                         : run.Packed   ? run.Blocks[static_cast<std::size_t>(end) / every]
                                        : end * static_cast<int64_t>(entrySize_);
    int64_t& gone = dropped[static_cast<std::size_t>(L.Source - &runs_[From])];
    if (done - gone < static_cast<int64_t>(limits_.DropStep) && end != run.Count) return;
    TheFileEnv().Discard(scratch_[run.File].Handle, run.First + gone, done - gone);
    gone = done;
  };
  auto takeOldest = [&] {
    std::unique_ptr<Merging> m = std::move(flight.front());
    flight.pop_front();
    m->Done.get();
    if (m->ReadFailure != 0 && ok) {
      FileReportFailure(scratch_[m->ReadFile], m->ReadFailure);
      failed_ = true;
      ok = false;
    }
    if (ok)
      for (const Merging::Load& load : m->Loads) drop(load);
    if (ok && !Take(m->Piece)) ok = false;
    spare.push_back(std::move(m));
  };
  auto atLeast = [](LargeVector<uint8_t>& V, std::size_t Bytes) {
    if (V.size() < Bytes) V.resize(Bytes);
  };
  for (const std::vector<int64_t>& end : ends) {
    while (ok && flight.size() > workers_.Threads()) takeOldest();
    if (!ok) break;
    std::unique_ptr<Merging> m;
    if (spare.empty()) {
      m = std::make_unique<Merging>();
    } else {
      m = std::move(spare.back());
      spare.pop_back();
      m->Spans.clear();
      m->Loads.clear();
      m->ReadFailure = 0;
      m->Piece.Failure = 0;
    }
    std::size_t count = 0, onFile = 0;
    for (std::size_t s = 0; s < end.size(); ++s) {
      const auto n = static_cast<std::size_t>(end[s] - at[s]);
      count += n;
      if (runs_[From + s].Memory == nullptr) onFile += n;
    }
    if (count == 0) {
      spare.push_back(std::move(m));
      continue;
    }
    atLeast(m->Read, onFile * entrySize_);
    std::size_t read = 0;
    for (std::size_t s = 0; s < end.size() && ok; ++s) {
      const Run& run = runs_[From + s];
      const auto n = static_cast<std::size_t>(end[s] - at[s]);
      if (n == 0) continue;
      if (run.Memory != nullptr) {
        m->Spans.push_back({run.Memory + static_cast<std::size_t>(at[s]) * entrySize_, n});
      } else {
        // Read in by the worker.
        m->Loads.push_back({&run, at[s], n, read});
        m->Spans.push_back({m->Read.data() + read * entrySize_, n});
        read += n;
      }
      at[s] = end[s];
    }
    if (!ok) break;
    m->Piece.Start = start;
    m->Piece.Count = count;
    start += static_cast<int64_t>(count);
    Merging& piece = *m;
    m->Done = workers_.Submit([this, &piece, &Work, &atLeast] {
      for (const Merging::Load& load : piece.Loads) {
        if (piece.ReadFailure != 0) break;
        piece.ReadFailure = ReadRun(*load.Source, load.From, load.Count, piece.Read.data() + load.Offset * entrySize_, piece.Packed);
        piece.ReadFile = load.Source->File;
      }
      if (piece.ReadFailure != 0) return;
      if (piece.Spans.size() == 1) {
        piece.Piece.Entries = piece.Spans[0].At;
      } else {
        atLeast(piece.Merged, piece.Piece.Count * entrySize_);
        MergeSpans(piece.Spans, piece.Merged.data());
        piece.Piece.Entries = piece.Merged.data();
      }
      if (Work) Work(piece.Piece);
    });
    flight.push_back(std::move(m));
  }
  while (!flight.empty()) takeOldest();  // every piece under way ends before its room goes
  return ok && !failed_;
}

bool NdxKeySorter::Drain(const PieceWork& Work, const PieceTake& Take) {
  if (failed_ || !finished_) return false;
  return DrainRuns(0, runs_.size(), Work, Take);
}

// Merges the spans (each in order, none empty) into Out, equal keys in span
// order, through a tree of losers: leaf K + i is span i, node n keeps the
// loser of the winners of nodes 2n and 2n + 1, node 0 the overall winner.
void NdxKeySorter::MergeSpans(const std::vector<Span>& Spans, uint8_t* Out) const {
  struct Head {
    const uint8_t* At;
    const uint8_t* End;
    Words Key;
  };
  const std::size_t k = Spans.size();
  std::vector<Head> heads(k);
  std::size_t total = 0;
  for (std::size_t i = 0; i < k; ++i) {
    heads[i] = {Spans[i].At, Spans[i].At + Spans[i].Count * entrySize_, WordsOf(Spans[i].At)};
    total += Spans[i].Count;
  }
  auto before = [&](uint32_t A, uint32_t B) {
    const Head& a = heads[A];
    const Head& b = heads[B];
    if (a.At == nullptr) return false;  // a used-up span comes after every other
    if (b.At == nullptr) return true;
    const int c = Compare(a.Key, a.At, b.Key, b.At);
    return c != 0 ? c < 0 : A < B;
  };
  std::vector<uint32_t> losers(k, 0), winners(2 * k);
  for (std::size_t i = 0; i < k; ++i) winners[k + i] = static_cast<uint32_t>(i);
  for (std::size_t n = k - 1; n >= 1; --n) {
    const uint32_t a = winners[2 * n], b = winners[2 * n + 1];
    const bool first = before(a, b);
    winners[n] = first ? a : b;
    losers[n] = first ? b : a;
  }
  uint32_t w = k == 1 ? 0 : winners[1];
  for (std::size_t out = 0; out < total; ++out) {
    Head& h = heads[w];
    std::memcpy(Out + out * entrySize_, h.At, entrySize_);
    h.At += entrySize_;
    if (h.At == h.End) h.At = nullptr;
    else h.Key = WordsOf(h.At);
    for (std::size_t n = (w + k) / 2; n >= 1; n /= 2)
      if (before(losers[n], w)) std::swap(losers[n], w);
  }
}
