// The table's structural index: the CDX (FoxPro, Visual FoxPro) or MDX
// (dBase IV) of the table's base name that header byte 28 says belongs to
// it, opened with the table and kept current on every write, each of its
// tags as it is declared (FOR and unique: table/KeptIndex.h);
//   - a candidate tag refuses a write that would give a second record a key
//     it already holds (Refusal: said, nothing written);
//   - descending order is the tag's own (the format keeps it).
// The pages, directory and key bytes are the format's (index/TagFile.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index/TagFile.h"
#include "table/KeptIndex.h"

class dBaseFile;
struct SwitchFile;

class StructuralIndex {
 public:
  // A tag, kept by its rules (Info), which owns its index.
  struct Tag : KeptIndex {
    std::unique_ptr<TableIndex> Owned;
  };

  // The structural index file of T (FileName), opened and every tag checked
  // for being kept by this table; null with Problem (one line naming the
  // file or tag and the reason) when it cannot be kept.
  // Infos, when given, receives the tags the file lists (also when one of
  // them cannot be kept).
  static std::unique_ptr<StructuralIndex> Open(dBaseFile& T, const std::string& FileName, std::string& Problem,
                                               std::vector<TagInfo>* Infos = nullptr);
  ~StructuralIndex();

  const std::string& FileName() const { return fileName_; }
  const std::string& FilePath() const { return file_->FilePath(); }
  TagFile& File() { return *file_; }
  std::vector<Tag>& Tags() { return tags_; }
  // The tag called Name (any case); -1 when there is none.
  int TagNumber(const std::string& Name) const;
  // The tags' names, in the file's order, joined by ", ".
  std::string TagNames() const;

  // Why the record in hand may not be stored as record N (N < 1 or past the
  // end: appended): a candidate tag holds its key for another record.
  // Empty when it may.
  std::string Refusal(dBaseFile& T, int32_t N);
  // The same for Count records at Records about to be appended one after
  // another (each against the tags and against those before it).
  std::string AppendRefusal(dBaseFile& T, const uint8_t* Records, int32_t Count);
  // Before record N is written over: each tag's view of the record as
  // stored (WasIn, Held, OldKey), the tag standing on its entry. For an
  // append, nothing is held.
  void BeforeWrite(dBaseFile& T, int32_t N);
  // After record N (the record in hand) was written: every tag brought to
  // it, as the file's comment above says.
  void AfterWrite(dBaseFile& T, int32_t N);
  // The message of a tag found damaged since the open; empty when none is.
  std::string DamageMet() const;
  // After a write: damage met makes the table read-only (StructuralProblem,
  // ReadOnlyReason), said by the next write's refusal.
  void SettleDamage(dBaseFile& T);
  // Positions tag Number on record N's entry when it holds one.
  bool GotoRecord(dBaseFile& T, int Number, int32_t N);
  void Close();

 private:
  StructuralIndex() = default;
  std::string fileName_;
  std::unique_ptr<TagFile> file_;
  std::vector<Tag> tags_;
};

// At the header's reading: T's structural index opened when the header
// flags one (T.Structural); when it cannot be kept (StructuralProblem) the
// table is read-only with that message, or, with --ignore-structural-index,
// written without keeping it.
void OpenStructuralIndex(dBaseFile& T);

// The bytes a CDX key of a value of type letter Type takes: 8 for numbers
// and dates (an ordered double), 4 for an Integer field, 1 for a logical
// value, TextLength for a text.
int16_t StoredKeyLength(char Type, int16_t TextLength);
// The type letter a tag's keys are made from: Letter (KeyShape's), or 'I'
// for a plain Integer field.
char TagValueType(dBaseFile& T, const std::string& Expression, char Letter);

// The structural index file of a format opened and made: TagFileOpen and
// TagFileCreate (index/TagFiles.h), or what a test gives in their place.
using TagFileOpener = std::function<std::unique_ptr<TagFile>(const std::string& FileName)>;
using TagFileCreator = std::function<std::unique_ptr<TagFile>(const std::string& FileName, const std::string& TableName)>;
void UseTagFileFormat(TagFileOpener Open, TagFileCreator Create);
std::unique_ptr<TagFile> StructuralFileOpen(const std::string& FileName);
std::unique_ptr<TagFile> StructuralFileCreate(const std::string& FileName, const std::string& TableName);

// Tag Info (its name, key expression, FOR condition, unique, candidate and
// descending flags) built from every record of T into File: the FOR
// condition applied, and for a unique tag the first record of each key
// only. Key type and length come from the expression (KeyShape). False,
// reported, when it cannot be built.
bool BuildTagFrom(dBaseFile& T, TagFile& File, TagInfo Info);
// rovana --index TABLE EXPRESSION --tag NAME [--for CONDITION] [--unique]
// [--descending] [--candidate]: tag Info.Name (cut to 10 characters, upper
// case) added to T's structural index or built anew there; the file made when
// there is none, and header byte 28 then set. The structural index is
// open again afterwards (T.Structural).
bool StructuralTagOn(dBaseFile& T, const TagInfo& Info);
inline bool StructuralTagOn(dBaseFile& T, const std::string& Name, const std::string& Expression,
                            const std::string& Condition) {
  TagInfo info;
  info.Name = Name;
  info.Expression = Expression;
  info.Condition = Condition;
  return StructuralTagOn(T, info);
}
// The structural file Name made anew beside itself (File: the live file and
// the new one) with every tag of T.StructuralTags whose key the table can
// still compute, built from the open table (the new files of a pack or a
// structure change). Dropped tags are added to Dropped.
bool StructuralBuildAside(dBaseFile& T, const std::string& Name, SwitchFile& File,
                          std::vector<std::string>* Dropped = nullptr);
// The new file beside Live: "people.CDX" gives "people.tags-new.CDX" (the
// format is told by the extension, which it keeps).
std::string StructuralNewName(const std::string& Live);
// The probe file a build may make beside Live for the form of a new tag's
// keys ("people.tags-probe.CDX"), removed when the build ends.
std::string StructuralProbeName(const std::string& Live);
