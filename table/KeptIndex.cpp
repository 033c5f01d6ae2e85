#include "table/KeptIndex.h"

#include <algorithm>

#include "files/PlatformFile.h"
#include "table/KeyEngine.h"
#include "table/dBaseFile.h"

RecordAside::RecordAside(dBaseFile& T, const uint8_t* Record, int32_t N)
    : t_(T), moved_(Record != T.RecordBuffer.data()), number_(T.RecordNumber), deleted_(T.Deleted) {
  if (moved_) {
    held_ = T.RecordBuffer;
    std::copy_n(Record, T.RecordBuffer.size(), T.RecordBuffer.begin());
  }
  T.RecordNumber = N;
}

RecordAside::~RecordAside() {
  if (moved_) t_.RecordBuffer.swap(held_);
  t_.RecordNumber = number_;
  t_.Deleted = deleted_;
}

bool StoredRecord(dBaseFile& T, int32_t N, std::vector<uint8_t>& Bytes) {
  Bytes.resize(T.RecordBuffer.size());
  const auto length = static_cast<uint16_t>(T.RecordLength);
  return FileRead(T.DataFile, T.HeaderLength + static_cast<int64_t>(N - 1) * T.RecordLength, Bytes.data(), length) ==
         length;
}

bool TagKeyOf(dBaseFile& T, TableIndex& X, const std::string& Condition, const uint8_t* Record, int32_t N,
              std::string& Key) {
  Key.clear();
  if (!Condition.empty()) {
    ParsedExpression* condition = T.Keys().Find(Condition);
    if (condition == nullptr || !condition->Evaluate(Record, N).Logical) return false;
  }
  const RecordAside aside(T, Record, N);
  T.IndexKey(X, Key);
  return true;
}

TagInfo RulesOf(const TableIndex& X) {
  TagInfo info;
  info.Expression = X.KeyExpression;
  info.Condition = X.Condition;
  info.Unique = X.Unique;
  info.Descending = X.Descending;
  return info;
}

void KeptIndex::BeforeWrite(dBaseFile& T, int32_t N, const uint8_t* Stored) {
  WasIn = Held = false;
  OldKey.clear();
  if (Stored == nullptr) return;
  WasIn = TagKeyOf(T, *Index, Info.Condition, Stored, N, OldKey);
}

void KeptIndex::Position(int32_t N) {
  TableIndex& x = *Index;
  // A unique index holds only the first record of the value: no walk for
  // the others.
  Held = WasIn && (!Info.Unique || x.Find(OldKey) == N) && x.GotoRecord(N, OldKey);
}

bool KeptIndex::GotoRecord(dBaseFile& T, int32_t N, const uint8_t* Stored) {
  TableIndex& x = *Index;
  if (x.Positioned() && x.CurrentRecord == N) return true;
  std::string key;
  if (!TagKeyOf(T, x, Info.Condition, Stored, N, key)) return false;
  if (Info.Unique && x.Find(key) != N) return false;
  return x.GotoRecord(N, key);
}

namespace {

// The first record other than Except whose key in the index is Key (and
// that passes its FOR condition); 0 when there is none. One pass over the
// table.
int32_t NextHolder(dBaseFile& T, KeptIndex& K, const std::string& Key, int32_t Except) {
  const RecordAside inHand(T, T.RecordBuffer.data(), T.RecordNumber);
  const std::vector<uint8_t> held(T.RecordBuffer);
  int32_t found = 0;
  std::string key;
  T.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    if (N == Except) return true;
    if (TagKeyOf(T, *K.Index, K.Info.Condition, Record, N, key) && key == Key) found = N;
    return found == 0;
  });
  T.RecordBuffer = held;
  return found;
}

}  // namespace

void KeptIndex::AfterWrite(dBaseFile& T, int32_t N) {
  std::string key;
  TableIndex& x = *Index;
  const bool in = TagKeyOf(T, x, Info.Condition, T.RecordBuffer.data(), N, key);
  // An index whose key and FOR result stay as they were keeps its entry (or
  // its lack of one) as it is: no search, no write. The others are put on
  // the record's old entry first.
  if (in == WasIn && (!in || key == OldKey)) return;
  Position(N);
  if (!Info.Unique) {
    if (Held && !in) x.RemoveCurrent();
    else if (Held && key != OldKey) x.KeyUpdate(key, N, N);
    else if (!Held && in) x.KeyUpdate(key, N, 0);
    return;
  }
  // A unique index: the record keeps its entry when it keeps its value.
  if (Held && in && key == OldKey) return;
  if (Held) {
    // The value's next record, if any, takes the place it leaves.
    x.RemoveCurrent();
    if (const int32_t next = NextHolder(T, *this, OldKey, N); next != 0) x.KeyUpdate(OldKey, next, 0);
  }
  if (!in) return;
  const int32_t holder = x.Find(key);
  if (holder == N) return;
  if (holder == 0) {
    x.KeyUpdate(key, N, 0);
  } else if (N < holder && x.GotoRecord(holder, key)) {
    x.RemoveCurrent();
    x.KeyUpdate(key, N, 0);
  }
}

KeptRecords::KeptRecords(dBaseFile& T, const TagInfo& Info)
    : unique_(Info.Unique),
      condition_(Info.Condition.empty() ? nullptr : T.Keys().Find(Info.Condition)) {}

bool KeptRecords::Passes(const uint8_t* Record, int32_t N) const {
  return condition_ == nullptr || condition_->Evaluate(Record, N).Logical;
}

bool KeptRecords::Takes(const std::string& Key, int32_t N) {
  if (!unique_) return true;
  const auto [at, first] = seen_.emplace(Key, N);
  holder_ = at->second;
  return first;
}

std::string LeftOutLine(const TagInfo& Info, int32_t N) {
  const std::string why = !Info.Unique              ? "its FOR condition leaves it out"
                          : Info.Condition.empty() ? "an earlier record of its key leaves it out"
                                                   : "its FOR condition or an earlier record of its key leaves it out";
  return "record " + std::to_string(N) + " has an entry, but " + why;
}

std::string ConditionFault(dBaseFile& T, const TagInfo& Info) {
  if (Info.Condition.empty()) return {};
  std::string why;
  const ParsedExpression* condition = T.Keys().Find(Info.Condition, &why);
  if (condition == nullptr) return "FOR " + Info.Condition + ": " + why;
  if (condition->Type() != ExprType::Logical) return "FOR " + Info.Condition + " is not a logical expression";
  return {};
}
