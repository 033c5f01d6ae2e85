/*
 * Counts how often each distinct value of one field occurs, by hashing on worker threads instead
 * of sorting. Each worker adds its records to its own Tally, so counting takes no lock, and only
 * the flag for a full tally is shared. When the pass ends, the calling thread merges the tallies
 * under the field's key, sorts the keys, and writes each one's first record and count to Values. A
 * failed read or a full tally ends the work before the merge, leaving Values as it was.
 */
#include "forms/ValueTally.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>

#include "forms/ColumnKey.h"
#include "table/RecordStretches.h"
#include "table/dBaseFile.h"
#include "util/WorkerPool.h"

namespace {

// Takes 8 bytes at a time, then the remainder in a zero-padded word: 11 bytes make one full word
// and one holding 3. Multiplying carries bits only upwards, so the shifts bring the high ones down
// to the low bits that choose a slot.
uint64_t HashBytes(const uint8_t* At, std::size_t N) {
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ N;
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    uint64_t w;
    std::memcpy(&w, At + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
  }
  if (i < N) {
    uint64_t w = 0;
    std::memcpy(&w, At + i, N - i);
    h = (h ^ w) * 0x94D049BB133111EBULL;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

// One worker's values: their bytes one after the other, open addressing
// over them.
class Tally {
 public:
  explicit Tally(std::size_t KeyLength) : length_(KeyLength), slots_(256, 0) {}
  // Counts record N holding Key; false when the table is full.
  bool Add(const uint8_t* Key, int32_t N, std::size_t Most) {
    const uint64_t h = HashBytes(Key, length_);
    const std::size_t mask = slots_.size() - 1;
    // At most half the slots are in use, so the probe always meets a 0 and ends.
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
      const uint32_t at = slots_[s];
      if (at == 0) break;
      const std::size_t v = at - 1;
      if (hashes_[v] == static_cast<uint32_t>(h) && std::memcmp(bytes_.data() + v * length_, Key, length_) == 0) {
        ++count_[v];
        return true;
      }
    }
    // Tested only after the search, so a full tally still counts values it already holds.
    if (count_.size() >= Most) return false;
    bytes_.insert(bytes_.end(), Key, Key + length_);
    hashes_.push_back(static_cast<uint32_t>(h));
    // Later records of the value don't change this, so it is the first one added here, not
    // necessarily the lowest number.
    first_.push_back(N);
    count_.push_back(1);
    // The 129th value makes 258 > 256 and doubles the slots to 512. Grow places the new value with
    // the others, so Place must not run again for it.
    if (count_.size() * 2 > slots_.size()) Grow();
    else Place(count_.size() - 1);
    return true;
  }
  std::size_t Values() const { return count_.size(); }
  const uint8_t* Key(std::size_t V) const { return bytes_.data() + V * length_; }
  int32_t First(std::size_t V) const { return first_[V]; }
  uint32_t Count(std::size_t V) const { return count_[V]; }

 private:
  // Compares no keys, so the value must not be in the slots yet.
  void Place(std::size_t V) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hashes_[V] & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(V + 1);
  }
  void Grow() {
    slots_.assign(slots_.size() * 2, 0);
    for (std::size_t v = 0; v < count_.size(); ++v) Place(v);
  }

  std::size_t length_;
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> hashes_;  // the low half of each value's hash
  std::vector<int32_t> first_;
  std::vector<uint32_t> count_;
  std::vector<uint32_t> slots_;  // a value's index + 1, 0 where none
};

}  // namespace

TallyResult TallyValues(dBaseFile& Table, int16_t Field, const std::vector<uint64_t>* Passing, ValueCounts& Values) {
  WorkerPool& pool = ColumnWorkers();
  const std::size_t threads = std::max<std::size_t>(pool.Threads(), 1);
  std::vector<ColumnKey> keys;
  for (std::size_t w = 0; w < threads; ++w) keys.emplace_back(Table, Field, false);
  const ColumnKey& shape = keys[0];
  // The field's bytes as stored are the value, unless it is kept in binary.
  const bool stored = shape.KeptAsText();
  const std::size_t from = shape.From();
  const std::size_t length = stored ? shape.FieldLength() : shape.Length();
  std::vector<Tally> tallies(threads, Tally(length));
  const ColumnPassLimits& limits = ColumnPassBounds();
  int32_t per = limits.StretchRecords;
  // About 1 MiB of records a stretch, at least one record: at 100 bytes each, 10485.
  if (per <= 0) per = std::max<int32_t>(1, static_cast<int32_t>((std::size_t{1} << 20) / static_cast<std::size_t>(Table.RecordLength)));
  const std::size_t most = limits.MostDistinct;
  const auto size = static_cast<std::size_t>(Table.RecordLength);
  std::atomic<bool> full{false};
  bool read = true;
  {
    BrowseProgress progress(Table);
    read = EachRecordStretch(Table, pool, per, [&](const RecordStretch& S) {
      Tally& tally = tallies[S.Worker];
      ColumnKey& key = keys[S.Worker];
      for (int32_t k = 0; k < S.Count; ++k) {
        const int32_t n = S.From + k;
        // Record n is bit n - 1: record 65 is bit 0 of word 1. Without Passing every record
        // counts.
        if (Passing && (((*Passing)[static_cast<std::size_t>(n - 1) >> 6] >> ((n - 1) & 63)) & 1) == 0) continue;
        const uint8_t* record = S.Bytes + static_cast<std::size_t>(k) * size;
        // Stored bytes are counted raw, so the key is worked out once per distinct value in the
        // merge, not once per record.
        if (!tally.Add(stored ? record + from : key.Of(record), n, most)) {
          full.store(true);
          return false;
        }
      }
      return true;
    }, [&](int32_t Done) { progress.Record(Done); });
  }
  // Tested before the full flag, so a failed read is reported even when a tally also filled up.
  if (!read) return TallyResult::Failed;
  if (full.load()) return TallyResult::TooMany;

  // The workers' values under their keys (case folded where the key folds
  // it), each key's first record and count.
  struct Value {
    int32_t First;
    uint32_t Count;
  };
  std::unordered_map<std::string, Value> merged;
  std::vector<uint8_t> record(size, ' ');
  ColumnKey& key = keys[0];
  for (const Tally& t : tallies)
    for (std::size_t v = 0; v < t.Values(); ++v) {
      const uint8_t* k = t.Key(v);
      if (stored) {
        // The key is read from a whole record, so the value goes back to its place in a blank one.
        std::memcpy(record.data() + from, k, length);
        k = key.Of(record.data());
      }
      const auto [at, added] = merged.try_emplace(std::string(reinterpret_cast<const char*>(k), shape.Length()), Value{t.First(v), t.Count(v)});
      // Values with equal keys, from several workers or differing only in stored form, become one:
      // first 7, count 3 and first 4, count 2 give first 4, count 5.
      if (!added) {
        at->second.First = std::min(at->second.First, t.First(v));
        at->second.Count += t.Count(v);
      }
    }
  std::vector<const std::pair<const std::string, Value>*> order;
  order.reserve(merged.size());
  for (const auto& e : merged) order.push_back(&e);
  // Strings compare as unsigned bytes, so this is the keys' byte order, zero bytes included.
  std::sort(order.begin(), order.end(), [](const auto* A, const auto* B) { return A->first < B->first; });
  Values.First.clear();
  Values.Count.clear();
  for (const auto* e : order) {
    Values.First.push_back(e->second.First);
    Values.Count.push_back(e->second.Count);
  }
  return TallyResult::Counted;
}
