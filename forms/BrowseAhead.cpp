#include "forms/BrowseAhead.h"

#include <algorithm>
#include <utility>

#include "table/dBaseFile.h"

namespace {

// Records are read together when the bytes between them are fewer than
// this (reading them costs less than another read), up to MaxTogether bytes.
constexpr int64_t CloseBytes = 4096;
constexpr int64_t MaxTogether = 65536;
// The bytes a stretch holds at most, for tables of long records.
constexpr int64_t MaxStretchBytes = 1 << 20;
constexpr int64_t MinStretch = 24;  // more than a window's rows

int64_t StretchRecords(const dBaseFile& Table) {
  return std::clamp<int64_t>(MaxStretchBytes / std::max(1, Table.RecordLength), MinStretch, RecordsAhead::Span);
}

}  // namespace

const uint8_t* RecordsAhead::Held(const dBaseFile& Table, const RecordList& List, int64_t Place) const {
  const auto length = static_cast<std::size_t>(Table.RecordLength);
  if (count_ == 0 || writes_ != Table.DataFile.Writes || bytes_.size() != numbers_.size() * length ||
      Place < from_ || Place >= from_ + count_)
    return nullptr;
  const auto i = static_cast<std::size_t>(Place - from_);
  if (numbers_[i] != List[static_cast<std::size_t>(Place)]) return nullptr;
  return bytes_.data() + i * length;
}

const uint8_t* RecordsAhead::At(dBaseFile& Table, const RecordList& List, int64_t Place, bool Forward, bool Back) {
  if (const uint8_t* held = Held(Table, List, Place)) return held;
  const auto size = static_cast<int64_t>(List.size());
  if (Table.DataFile.RecordSize != 1 || Table.RecordLength < 1 || Place < 0 || Place >= size) return nullptr;
  const int64_t count = std::min(StretchRecords(Table), size);
  // Most of the stretch lies where the bar is going.
  const int64_t lead = Forward ? count / 4 : Back ? count - 1 - count / 4 : count / 2;
  const int64_t from = std::clamp<int64_t>(Place - lead, 0, size - count);
  if (!Load(Table, List, from, count)) return nullptr;
  return Held(Table, List, Place);
}

// The records the stretch held before keep their copies; the others are
// read by file offset past the file layer's buffer (FileReadDetached: the
// buffer stays as the table's walks left it). Writes go to the file at
// once, so the file's bytes are the table's.
bool RecordsAhead::Load(dBaseFile& Table, const RecordList& List, int64_t From, int64_t Count) {
  const auto length = static_cast<std::size_t>(Table.RecordLength);
  const auto n = static_cast<std::size_t>(Count);
  std::vector<int32_t> numbers(n);
  std::vector<uint8_t> bytes(n * length);
  std::vector<std::pair<int32_t, std::size_t>> missing;  // record, slot
  for (std::size_t i = 0; i < n; ++i) {
    const int64_t place = From + static_cast<int64_t>(i);
    numbers[i] = List[static_cast<std::size_t>(place)];
    if (const uint8_t* held = Held(Table, List, place)) {
      std::copy_n(held, length, bytes.begin() + static_cast<std::ptrdiff_t>(i * length));
    } else {
      missing.emplace_back(numbers[i], i);
    }
  }
  std::sort(missing.begin(), missing.end());
  count_ = 0;
  const auto size = static_cast<int64_t>(length);
  const auto offset = [&](std::size_t I) {
    return static_cast<int64_t>(Table.HeaderLength) + static_cast<int64_t>(missing[I].first - 1) * size;
  };
  for (std::size_t g = 0; g < missing.size();) {
    const int64_t first = offset(g);
    std::size_t e = g + 1;
    while (e < missing.size() && offset(e) - first + size <= MaxTogether && offset(e) - offset(e - 1) - size < CloseBytes)
      ++e;
    scratch_.resize(static_cast<std::size_t>(offset(e - 1) + size - first));
    if (FileReadDetached(Table.DataFile, first, scratch_.data(), scratch_.size()) != 0) return false;
    for (; g < e; ++g)
      std::copy_n(scratch_.begin() + (offset(g) - first), length,
                  bytes.begin() + static_cast<std::ptrdiff_t>(missing[g].second * length));
  }
  numbers_.swap(numbers);
  bytes_.swap(bytes);
  from_ = From;
  count_ = Count;
  writes_ = Table.DataFile.Writes;
  return true;
}
