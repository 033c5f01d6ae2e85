/*
 * Keeps all tags of a test index file in memory and rewrites the whole file after each change.
 * Opening or creating a file makes one Shared, held jointly by the TestFile, its TestTag cursors
 * and its TestBuilders, so a change made through one is seen by the others. Entries are kept
 * sorted by key in the tag's direction, then by rising record number. TestTagFormat puts the open
 * and create functions at the table's disposal.
 */
#include "support/TestTagFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "files/PlatformFile.h"
#include "table/StructuralIndex.h"
#include "util/Strings.h"

namespace testtags {

namespace {

constexpr char Magic[] = "RVTAGS1\n";

void PutU16(std::string& Out, uint32_t V) {
  Out += static_cast<char>(V & 0xFF);
  Out += static_cast<char>((V >> 8) & 0xFF);
}
// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void PutU32(std::string& Out, uint32_t V) {
  PutU16(Out, V & 0xFFFF);
  PutU16(Out, V >> 16);
}
// The length prefix has 16 bits, so Text must be shorter than 65536 bytes.
void PutText(std::string& Out, const std::string& Text) {
  PutU16(Out, static_cast<uint32_t>(Text.size()));
  Out += Text;
}

// Takes fields off the front of a byte string. U16 and Bytes leave at_ alone when too few bytes
// remain, but U32 and Text may already have consumed their first part, so a caller has to give up
// at the first false.
class Reader {
 public:
  explicit Reader(std::string Bytes) : b_(std::move(Bytes)) {}
  bool U16(uint32_t& V) {
    if (at_ + 2 > b_.size()) return false;
    // Going through uint8_t keeps bytes from 80h up from being sign-extended where char is signed.
    V = static_cast<uint8_t>(b_[at_]) | static_cast<uint32_t>(static_cast<uint8_t>(b_[at_ + 1])) << 8;
    at_ += 2;
    return true;
  }
  bool U32(uint32_t& V) {
    uint32_t low = 0, high = 0;
    if (!U16(low) || !U16(high)) return false;
    V = low | high << 16;
    return true;
  }
  bool Bytes(std::size_t N, std::string& Out) {
    if (at_ + N > b_.size()) return false;
    Out = b_.substr(at_, N);
    at_ += N;
    return true;
  }
  bool Text(std::string& Out) {
    uint32_t n = 0;
    return U16(n) && Bytes(n, Out);
  }

 private:
  std::string b_;
  std::size_t at_ = 0;
};

// Descending turns round the keys only; equal keys still go by rising record. A descending tag
// therefore runs ("B",2), ("A",1), ("A",3).
bool Before(const TagInfo& Info, const std::pair<std::string, int32_t>& A, const std::pair<std::string, int32_t>& B) {
  if (A.first != B.first) return Info.Descending ? A.first > B.first : A.first < B.first;
  return A.second < B.second;
}

void SortEntries(TagEntries& Tag) {
  std::stable_sort(Tag.Entries.begin(), Tag.Entries.end(),
                   [&](const auto& A, const auto& B) { return Before(Tag.Info, A, B); });
}

// The file's contents shared by the file and the tags opened from it.
struct Shared {
  std::string Path;
  bool Damaged = false;
  std::vector<TagEntries> Tags;
  // A copy of each tag's Info, there so that TestFile::Tags can return a reference. It follows
  // Tags only when Save runs, so every change to Tags must end in Save.
  std::vector<TagInfo> Infos;
  void Save() {
    Infos.clear();
    for (const TagEntries& t : Tags) Infos.push_back(t.Info);
    WriteTagFile(Path, Damaged, Tags);
  }
  // The pointer holds only until Tags grows or shrinks, which is why TestTag keeps a name and
  // looks its tag up at each use.
  TagEntries* Find(const std::string& Name) {
    for (TagEntries& t : Tags)
      if (SameIgnoringCase(t.Info.Name, Name)) return &t;
    return nullptr;
  }
};

// A cursor over one tag's entries. at_ runs from -1, before the first entry, to Count(), past the
// last.
class TestTag : public TableIndex {
 public:
  TestTag(std::shared_ptr<Shared> File, std::string Name) : file_(std::move(File)), name_(std::move(Name)) {
    // The tag must exist here and for as long as the cursor is used; OpenTag checks this before
    // constructing one.
    const TagEntries* t = Tag();
    KeyExpression = t->Info.Expression;
    KeyLength = t->Info.KeyLength;
    KeyType = t->Info.KeyType == 'C' || t->Info.KeyType == 'L' ? 0 : 1;
    Damaged = file_->Damaged;
  }
  const std::string& FileName() const override { return file_->Path; }
  const std::string& FilePath() const override { return file_->Path; }
  const char* Extension() const override { return ".CDX"; }
  bool Positioned() const override { return at_ >= 0 && at_ < Count(); }
  void Close() override {}
  // INT32_MIN sorts ahead of real record numbers, so the search stops at the first of several
  // equal keys. Without an exact match it returns 0 but stays on the next entry: with ANN and CID,
  // looking for BOB leaves the cursor on CID.
  int32_t Find(const std::string& KeyText) override {
    const std::string key = Padded(KeyText);
    const auto& e = Tag()->Entries;
    for (at_ = 0; at_ < Count(); ++at_)
      if (!Before(Tag()->Info, e[static_cast<std::size_t>(at_)], {key, INT32_MIN})) break;
    Settle();
    return Positioned() && e[static_cast<std::size_t>(at_)].first == key ? CurrentRecord : 0;
  }
  // Code -3 goes to the first entry, -4 to the last, -1 to the next and any other to the previous.
  // A cursor standing on no entry does not re-enter the tag by a single step; that takes -3, -4 or
  // a search.
  int32_t Skip(int32_t Code) override {
    AtBoundary = false;
    switch (Code) {
      case -3: at_ = 0; break;
      case -4: at_ = Count() - 1; break;
      case -1: at_ = Positioned() ? at_ + 1 : Count(); break;
      default: at_ = Positioned() ? at_ - 1 : -1; break;
    }
    if (!Positioned()) {
      AtBoundary = true;
      at_ = std::clamp<int64_t>(at_, -1, Count());
      CurrentRecord = 0;
      return 0;
    }
    Settle();
    return CurrentRecord;
  }
  // Scans from the front, as entries are ordered by key and not by record. When the record is
  // absent the cursor ends past the last entry with CurrentRecord 0.
  bool GotoRecord(int32_t Record) override {
    const auto& e = Tag()->Entries;
    for (at_ = 0; at_ < Count(); ++at_)
      if (e[static_cast<std::size_t>(at_)].second == Record) break;
    Settle();
    return Positioned();
  }
  // When the record is there under another key this returns false, yet the cursor stays on that
  // entry.
  bool GotoRecord(int32_t Record, const std::string& KeyText) override {
    return GotoRecord(Record) && Tag()->Entries[static_cast<std::size_t>(at_)].first == Padded(KeyText);
  }
  void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) override {
    TagEntries& t = *Tag();
    // The old entry goes only if the cursor stands on it and Given names the same record, so a
    // caller changing a key must position first. Otherwise the key is simply added, as for a new
    // record.
    if (Given == Record && Positioned() && CurrentRecord == Record) t.Entries.erase(t.Entries.begin() + at_);
    t.Entries.emplace_back(Padded(KeyText), Record);
    SortEntries(t);
    file_->Save();
    // Sorting may have moved the entry, so the cursor looks it up again.
    GotoRecord(Record);
  }
  bool RemoveCurrent() override {
    if (!Positioned()) return false;
    TagEntries& t = *Tag();
    t.Entries.erase(t.Entries.begin() + at_);
    file_->Save();
    // at_ is unchanged, so the cursor is now on the entry that followed; after removing the last
    // one it is past the end and CurrentRecord becomes 0.
    Settle();
    return true;
  }
  bool CurrentEntryKey(std::string& Key) const override {
    if (!Positioned()) return false;
    Key = Tag()->Entries[static_cast<std::size_t>(at_)].first;
    return true;
  }
  void KeyOfValue(char Type, std::string& Key) const override { TestKeyOfValue(Tag()->Info, Type, Key); }

 private:
  TagEntries* Tag() const { return file_->Find(name_); }
  int64_t Count() const { return static_cast<int64_t>(Tag()->Entries.size()); }
  // Brings a key to the tag's fixed width, since lookups compare whole stored keys. Text is filled
  // with blanks, other types with zero bytes.
  std::string Padded(const std::string& Key) const {
    std::string k = Key;
    k.resize(static_cast<std::size_t>(KeyLength), Tag()->Info.KeyType == 'C' ? ' ' : '\0');
    return k;
  }
  void Settle() { CurrentRecord = Positioned() ? Tag()->Entries[static_cast<std::size_t>(at_)].second : 0; }

  std::shared_ptr<Shared> file_;
  std::string name_;
  int64_t at_ = -1;
};

// Gathers entries in its own tag_; the shared tags and the file stay as they were until Finish.
class TestBuilder : public IndexBuilder {
 public:
  TestBuilder(std::shared_ptr<Shared> File, TagInfo Info) : file_(std::move(File)), tag_{std::move(Info), {}} {}
  bool Add(const std::string& KeyText, int32_t Record) override {
    std::string key = KeyText;
    key.resize(static_cast<std::size_t>(tag_.Info.KeyLength), tag_.Info.KeyType == 'C' ? ' ' : '\0');
    tag_.Entries.emplace_back(std::move(key), Record);
    return true;
  }
  bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) override {
    return Add(std::string(reinterpret_cast<const char*>(Text), Length), Record);
  }
  // Key must point to at least KeyLength bytes; the explicit length lets zero bytes through.
  bool AddKey(const uint8_t* Key, int32_t Record) override {
    return Add(std::string(reinterpret_cast<const char*>(Key), static_cast<std::size_t>(tag_.Info.KeyLength)), Record);
  }
  bool Finish(std::string* Aside) override {
    (void)Aside;
    SortEntries(tag_);
    // A tag of the same name, case ignored, is replaced where it stands, so the order of tags is
    // kept; a new one goes last.
    if (TagEntries* old = file_->Find(tag_.Info.Name)) *old = tag_;
    else file_->Tags.push_back(tag_);
    file_->Save();
    return true;
  }
  const std::string& Target() const override { return file_->Path; }

 private:
  std::shared_ptr<Shared> file_;
  TagEntries tag_;
};

class TestFile : public TagFile {
 public:
  explicit TestFile(std::shared_ptr<Shared> File) : file_(std::move(File)) {
    // Save has not run yet for this Shared, so Infos is filled here.
    for (const TagEntries& t : file_->Tags) file_->Infos.push_back(t.Info);
  }
  const std::string& FileName() const override { return file_->Path; }
  const std::string& FilePath() const override { return file_->Path; }
  const std::vector<TagInfo>& Tags() const override { return file_->Infos; }
  std::unique_ptr<TableIndex> OpenTag(const std::string& Name) override {
    if (!file_->Find(Name)) return nullptr;
    return std::make_unique<TestTag>(file_, file_->Find(Name)->Info.Name);
  }
  std::unique_ptr<IndexBuilder> BuildTag(const TagInfo& Info, int64_t) override {
    TagInfo info = Info;
    info.Name = UpperCase(info.Name);
    // A length left at 0 becomes 1 for a logical tag and 8 for the others, the size of a double or
    // a YYYYMMDD date. KeyOfValue applies the same defaults so that its keys match the built ones.
    if (info.KeyType != 'C' && info.KeyLength == 0) info.KeyLength = info.KeyType == 'L' ? 1 : 8;
    return std::make_unique<TestBuilder>(file_, info);
  }
  bool KeyOfValue(const TagInfo& Info, char Type, std::string& Key) const override {
    TagInfo info = Info;
    if (info.KeyType != 'C' && info.KeyLength == 0) info.KeyLength = info.KeyType == 'L' ? 1 : 8;
    TestKeyOfValue(info, Type, Key);
    return true;
  }
  bool DropTag(const std::string& Name) override {
    auto& tags = file_->Tags;
    const auto before = tags.size();
    std::erase_if(tags, [&](const TagEntries& T) { return SameIgnoringCase(T.Info.Name, Name); });
    file_->Save();
    // The file is rewritten even when no tag matched; only the count tells whether one was
    // dropped.
    return tags.size() != before;
  }
  // Compares each entry with the one before it; equal neighbours pass. Numbers in the messages
  // start at 1, so i = 1 is reported as entry 2.
  void CheckPages(std::vector<std::string>& Faults) override {
    for (TagEntries& t : file_->Tags)
      for (std::size_t i = 1; i < t.Entries.size(); ++i)
        if (Before(t.Info, t.Entries[i], t.Entries[i - 1]))
          Faults.push_back("tag " + t.Info.Name + " page 1: entry " + std::to_string(i + 1) + " out of order");
  }
  void Close() override {}

 private:
  std::shared_ptr<Shared> file_;
};

}  // namespace

// After a false return Tags may hold just the tags read before the bad spot, so its contents
// should not be used.
bool ReadTagFile(const std::string& Path, bool& Damaged, std::vector<TagEntries>& Tags) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Reader r(bytes);
  std::string magic, flag;
  if (!r.Bytes(std::strlen(Magic), magic) || magic != Magic || !r.Bytes(1, flag)) return false;
  Damaged = flag[0] == 1;
  uint32_t count = 0;
  if (!r.U16(count)) return false;
  Tags.clear();
  for (uint32_t i = 0; i < count; ++i) {
    TagEntries t;
    std::string flags, type;
    uint32_t length = 0, entries = 0;
    if (!r.Text(t.Info.Name) || !r.Text(t.Info.Expression) || !r.Text(t.Info.Condition) || !r.Text(t.Info.Unusable) ||
        !r.Bytes(1, flags) || !r.Bytes(1, type) || !r.U16(length) || !r.U32(entries))
      return false;
    t.Info.Descending = flags[0] & 1;
    t.Info.Unique = flags[0] & 2;
    t.Info.Candidate = flags[0] & 4;
    t.Info.KeyType = type[0];
    t.Info.KeyLength = static_cast<int16_t>(length);
    for (uint32_t e = 0; e < entries; ++e) {
      std::string key;
      uint32_t record = 0;
      // Keys carry no length of their own; each takes the tag's key length.
      if (!r.Bytes(length, key) || !r.U32(record)) return false;
      t.Entries.emplace_back(std::move(key), static_cast<int32_t>(record));
    }
    Tags.push_back(std::move(t));
  }
  return true;
}

bool WriteTagFile(const std::string& Path, bool Damaged, const std::vector<TagEntries>& Tags) {
  std::string out = Magic;
  out += static_cast<char>(Damaged ? 1 : 0);
  PutU16(out, static_cast<uint32_t>(Tags.size()));
  for (const TagEntries& t : Tags) {
    PutText(out, t.Info.Name);
    PutText(out, t.Info.Expression);
    PutText(out, t.Info.Condition);
    PutText(out, t.Info.Unusable);
    out += static_cast<char>((t.Info.Descending ? 1 : 0) | (t.Info.Unique ? 2 : 0) | (t.Info.Candidate ? 4 : 0));
    out += t.Info.KeyType;
    PutU16(out, static_cast<uint32_t>(t.Info.KeyLength));
    PutU32(out, static_cast<uint32_t>(t.Entries.size()));
    for (const auto& [key, record] : t.Entries) {
      std::string k = key;
      // The reader relies on every key having exactly KeyLength bytes, so a shorter or longer one
      // would shift all that follows.
      k.resize(static_cast<std::size_t>(t.Info.KeyLength), ' ');
      out += k;
      PutU32(out, static_cast<uint32_t>(record));
    }
  }
  std::ofstream file(Path, std::ios::binary | std::ios::trunc);
  file << out;
  return static_cast<bool>(file);
}

// Key is both input and output: it comes in as the value's text and leaves as key bytes. Types
// other than the four numeric ones are only cut or blank-padded.
void TestKeyOfValue(const TagInfo& Info, char Type, std::string& Key) {
  if (Info.KeyType == 'N' || Info.KeyType == 'F' || Info.KeyType == 'I' || Info.KeyType == 'Y') {
    double value = std::strtod(TrimLeft(Key).c_str(), nullptr);
    if (value == 0) value = 0;  // -0 as +0
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    // Makes byte order equal number order: -1.0 (BFF0...) turns into 400FFF..., 0 into 8000... and
    // 1.0 (3FF0...) into BFF0....
    bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
    Key.assign(8, '\0');
    // The highest byte goes first, because string comparison decides at the first differing byte.
    for (int i = 0; i < 8; ++i) Key[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    return;
  }
  (void)Type;
  Key.resize(static_cast<std::size_t>(Info.KeyLength), ' ');
}

std::unique_ptr<TagFile> OpenTestTagFile(const std::string& FileName) {
  auto shared = std::make_shared<Shared>();
  shared->Path = FollowLinks(ResolveExisting(FileName));
  if (!ReadTagFile(shared->Path, shared->Damaged, shared->Tags)) return nullptr;
  return std::make_unique<TestFile>(shared);
}

// Writes a file without tags at once, so a path that cannot be written gives null here and not at
// the first build.
std::unique_ptr<TagFile> CreateTestTagFile(const std::string& FileName, const std::string& TableName) {
  (void)TableName;
  auto shared = std::make_shared<Shared>();
  shared->Path = FileName;
  if (!WriteTagFile(FileName, false, {})) return nullptr;
  return std::make_unique<TestFile>(shared);
}

TestTagFormat::TestTagFormat() { UseTagFileFormat(OpenTestTagFile, CreateTestTagFile); }
// Clears the registration and does not bring back an earlier one, so two of these objects should
// not overlap in lifetime.
TestTagFormat::~TestTagFormat() { UseTagFileFormat(nullptr, nullptr); }

}  // namespace testtags
