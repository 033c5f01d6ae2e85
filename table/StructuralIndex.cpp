/*
 * Opens a table's structural index, keeps its tags in step with the records, and makes the table
 * read-only when that cannot be done. OpenStructuralIndex leaves either an open index in
 * T.Structural or the reason in T.StructuralProblem. Around a write, Refusal or AppendRefusal
 * first looks for repeated candidate keys, BeforeWrite gives the tags an existing record's stored
 * bytes while they can still be had, and AfterWrite updates the tags and turns damage met on the
 * way into a read-only table.
 */
#include "table/StructuralIndex.h"

#include <algorithm>
#include <set>

#include "files/PlatformFile.h"
#include "index/TagFiles.h"
#include "screen/ErrorReport.h"
#include "table/KeyEngine.h"
#include "table/KeyExpression.h"
#include "table/PackRecovery.h"
#include "table/TableDialect.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

// Both are empty until UseTagFileFormat sets them; an empty one means TagFileOpen or TagFileCreate
// is used.
TagFileOpener opener_;
TagFileCreator creator_;

}  // namespace

char TagValueType(dBaseFile& T, const std::string& Expression, char Letter) {
  // A plain Integer field keys as its 4 bytes, whatever type KeyShape gives it.
  const int16_t field = T.SingleFieldOf(Expression);
  if (field > 0 && T.FieldList[static_cast<std::size_t>(field - 1)].FieldType == 'I') return 'I';
  return Letter;
}

// Only text keys keep the length of their expression: a TextLength of 12 gives 12 for 'C' but 8
// for 'N'.
int16_t StoredKeyLength(char Type, int16_t TextLength) {
  switch (Type) {
    case 'N': case 'F': case 'D': case 'B': case 'Y': case 'T': return 8;
    case 'I': return 4;
    case 'L': return 1;
    default: return TextLength;
  }
}

void UseTagFileFormat(TagFileOpener Open, TagFileCreator Create) {
  opener_ = std::move(Open);
  creator_ = std::move(Create);
}

std::unique_ptr<TagFile> StructuralFileOpen(const std::string& FileName) {
  return opener_ ? opener_(FileName) : TagFileOpen(FileName);
}

std::unique_ptr<TagFile> StructuralFileCreate(const std::string& FileName, const std::string& TableName) {
  return creator_ ? creator_(FileName, TableName) : TagFileCreate(FileName, TableName);
}

// All tags or none: the first one that cannot be kept closes the index and gives null, with the
// reason in Problem. Infos is filled before the tags are checked, so the caller knows the tags of
// a refused index too and can build them anew.
std::unique_ptr<StructuralIndex> StructuralIndex::Open(dBaseFile& T, const std::string& FileName,
                                                       std::string& Problem, std::vector<TagInfo>* Infos) {
  Problem.clear();
  const std::string shown = BaseNameOf(FileName);
  std::unique_ptr<TagFile> file = TheFileEnv().Exists(FileName) ? StructuralFileOpen(FileName) : nullptr;
  if (!file) {
    Problem = "its structural index " + shown + (TheFileEnv().Exists(FileName) ? " cannot be read" : " is missing");
    return nullptr;
  }
  // The table knows each tag's value type from its expression: the
  // format need not guess it from the keys.
  if (Infos) *Infos = file->TagsUntyped();
  std::unique_ptr<StructuralIndex> s(new StructuralIndex);
  s->fileName_ = FileName;
  s->file_ = std::move(file);
  const auto refuse = [&](const std::string& Why) {
    Problem = Why;
    s->Close();
    return nullptr;
  };
  for (const TagInfo& info : s->file_->TagsUntyped()) {
    const std::string tag = shown + " tag " + info.Name;
    if (!info.Unusable.empty()) return refuse(tag + " cannot be kept: " + info.Unusable);
    std::string why;
    if (!KeyExpressionFits(T, info.Expression, why)) return refuse(tag + ": key " + info.Expression + ": " + why);
    if (const std::string fault = ConditionFault(T, info); !fault.empty()) return refuse(tag + ": " + fault);
    // The type of the values keyed, from the expression (a CDX does not
    // record it), told as the tag opens; a stored key length that cannot
    // hold it is a key this program cannot keep.
    char letter = 'C';
    const bool shaped = KeyShape(T, info.Expression, letter, why, TagMaxKeyLength) > 0;
    if (shaped) letter = TagValueType(T, info.Expression, letter);
    std::unique_ptr<TableIndex> index = shaped ? s->file_->OpenTagOfType(info.Name, letter) : s->file_->OpenTag(info.Name);
    if (!index || index->Damaged) return refuse(tag + " is damaged; rovana --repair builds it anew");
    // A numeric tag whose stored keys are 10 bytes long is refused here, as 8 is expected. A text
    // tag passes, since StoredKeyLength hands back the length it was given.
    if (shaped && StoredKeyLength(letter, index->KeyLength) != index->KeyLength &&
        std::string(index->Extension()) == ".CDX") {
      index->Close();
      return refuse(tag + ": a key of " + std::to_string(index->KeyLength) + " bytes cannot hold the value of " +
                    info.Expression);
    }
    Tag kept;
    kept.Info = info;
    // Taken before the move below; Index points to the object that Owned keeps alive.
    kept.Index = index.get();
    kept.Owned = std::move(index);
    s->tags_.push_back(std::move(kept));
  }
  return s;
}

StructuralIndex::~StructuralIndex() { Close(); }

// The tags close before the file they were opened from. A refused Open calls this and the
// destructor calls it again, so closing the file must bear repeating.
void StructuralIndex::Close() {
  for (Tag& tag : tags_)
    if (tag.Index) tag.Index->Close();
  tags_.clear();
  if (file_) file_->Close();
}

// Numbers count from 0 in the order of the file's directory; -1 for an unknown name, which
// GotoRecord turns into false.
int StructuralIndex::TagNumber(const std::string& Name) const {
  for (std::size_t i = 0; i < tags_.size(); ++i)
    if (SameIgnoringCase(tags_[i].Info.Name, TrimRight(TrimLeft(Name)))) return static_cast<int>(i);
  return -1;
}

std::string StructuralIndex::TagNames() const {
  std::string names;
  for (const Tag& tag : tags_) names += (names.empty() ? "" : ", ") + tag.Info.Name;
  return names.empty() ? "(none)" : names;
}

// Looks only at the flags the tags have raised so far and reads no page, so it is cheap enough to
// ask before a write.
std::string StructuralIndex::DamageMet() const {
  for (const Tag& tag : tags_)
    if (tag.Index->Damaged)
      return "its structural index " + BaseNameOf(fileName_) + " tag " + tag.Info.Name +
             " is damaged; rovana --repair builds it anew";
  return {};
}

// The first problem stands: once StructuralProblem is set, later damage changes neither it nor the
// read-only reason.
void StructuralIndex::SettleDamage(dBaseFile& T) {
  const std::string damage = DamageMet();
  if (damage.empty() || !T.StructuralProblem.empty()) return;
  // Damage met on the way (a page the open did not read): no further write.
  T.StructuralProblem = damage;
  T.ReadOnly = true;
  if (T.ReadOnlyReason.empty()) T.ReadOnlyReason = "read-only: " + damage;
}

std::string StructuralIndex::Refusal(dBaseFile& T, int32_t N) {
  if (const std::string damage = DamageMet(); !damage.empty()) return BaseNameOf(T.FileName) + " is read-only: " + damage;
  // An N outside the table means a record to be appended, under the number it will get: with 50
  // records, N = 0 becomes 51.
  const int32_t number = N >= 1 && N <= T.RecordCount ? N : T.RecordCount + 1;
  std::string key;
  for (Tag& tag : tags_) {
    if (!tag.Info.Candidate) continue;
    if (!TagKeyOf(T, *tag.Index, tag.Info.Condition, T.RecordBuffer.data(), number, key)) continue;
    const int32_t holder = tag.Index->Find(key);
    // An entry of the record itself is no repeat, so storing record 7 again with its key unchanged
    // passes.
    if (holder != 0 && holder != number)
      return BaseNameOf(fileName_) + " tag " + tag.Info.Name + ": record " + std::to_string(holder) +
             " has that key already; not stored";
  }
  return {};
}

// Checks the whole batch before anything is written. Records is stepped by the size of
// RecordBuffer, which must therefore equal the record length the caller packed with.
std::string StructuralIndex::AppendRefusal(dBaseFile& T, const uint8_t* Records, int32_t Count) {
  const auto size = T.RecordBuffer.size();
  std::string key;
  for (Tag& tag : tags_) {
    if (!tag.Info.Candidate) continue;
    std::set<std::string> given;
    for (int32_t i = 0; i < Count; ++i) {
      const int32_t number = T.RecordCount + 1 + i;
      if (!TagKeyOf(T, *tag.Index, tag.Info.Condition, Records + static_cast<std::size_t>(i) * size, number, key))
        continue;
      const int32_t holder = tag.Index->Find(key);
      // Find knows only the keys already in the tag; the set catches repeats inside the batch.
      // With 50 records and new keys A, B, A, the third insert fails and record 53 is named.
      if (holder != 0 || !given.insert(key).second)
        return BaseNameOf(fileName_) + " tag " + tag.Info.Name + ": the new record " + std::to_string(number) +
               " has a key " + (holder != 0 ? "record " + std::to_string(holder) : "a record before it") +
               " has already; nothing appended";
    }
  }
  return {};
}

// Must run before an existing record is overwritten, as its old bytes are fetched here. For an
// append N is 0 and the tags get a null pointer instead.
void StructuralIndex::BeforeWrite(dBaseFile& T, int32_t N) {
  std::vector<uint8_t> stored;
  const bool existing = N >= 1 && N <= T.RecordCount && StoredRecord(T, N, stored);
  for (Tag& tag : tags_) tag.BeforeWrite(T, N, existing ? stored.data() : nullptr);
}

void OpenStructuralIndex(dBaseFile& T) {
  if (T.Structural) T.Structural->Close();
  T.Structural.reset();
  T.StructuralProblem.clear();
  // The new files of a switch have no structural index of their own: it
  // is built aside from them (StructuralBuildAside).
  const std::string suffix = PackNewSuffix;
  if (!StructuralIndexFlagged(T) || T.FileName.ends_with(suffix)) return;
  {
    // What the format reports while the file and its tags are opened goes
    // into the one message of the table (a damaged page named there).
    ErrorReportsHeld reports;
    T.Structural = StructuralIndex::Open(T, StructuralIndexFile(T), T.StructuralProblem, &T.StructuralTags);
    if (!T.Structural && !reports.Held.empty()) {
      const std::size_t hint = T.StructuralProblem.find("; rovana");
      // The format's first report goes in front of the advice, so "tag X is damaged; rovana ..."
      // becomes "tag X is damaged (report); rovana ...".
      T.StructuralProblem.insert(hint == std::string::npos ? T.StructuralProblem.size() : hint,
                                 " (" + reports.Held.front() + ")");
    }
  }
  if (T.Structural) return;
  const std::string table = BaseNameOf(T.FileName);
  // The table stays writable here with T.Structural null, so writes skip the index;
  // StructuralProblem stays set to tell why.
  if (IgnoreStructuralIndex()) {
    if (!T.OpenNotice.empty()) return;
    T.OpenNotice = table + " opened for writing: " + T.StructuralProblem +
                   "; the index is not kept, the program that made it must rebuild it";
    return;
  }
  T.ReadOnly = true;
  if (!T.ReadOnlyReason.empty()) return;  // read-only already, for its own reason
  T.ReadOnlyReason = "read-only: " + T.StructuralProblem + " (--ignore-structural-index writes without keeping it)";
  T.OpenNotice = table + " is read-only: " + T.StructuralProblem;
}

bool StructuralIndex::GotoRecord(dBaseFile& T, int Number, int32_t N) {
  if (Number < 0 || static_cast<std::size_t>(Number) >= tags_.size() || N < 1 || N > T.RecordCount) return false;
  Tag& tag = tags_[static_cast<std::size_t>(Number)];
  // A tag already standing on the record needs no search, and the record is not read.
  if (tag.Index->Positioned() && tag.Index->CurrentRecord == N) return true;
  std::vector<uint8_t> stored;
  return StoredRecord(T, N, stored) && tag.GotoRecord(T, N, stored.data());
}

// Every tag takes the record before damage is looked at, so one damaged tag does not keep the
// others from being updated; the table turns read-only only for the writes that follow.
void StructuralIndex::AfterWrite(dBaseFile& T, int32_t N) {
  for (Tag& tag : tags_) tag.AfterWrite(T, N);
  SettleDamage(T);
}
