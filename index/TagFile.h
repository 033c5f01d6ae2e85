// One file holding several named indexes (tags) of one table: FoxPro's
// compound CDX and dBase IV's production MDX. Each tag is opened as a
// TableIndex of its own; the tags of one file share its open file. The
// table decides which records a tag holds (its FOR condition, a unique
// tag's first record of each key) and gives each tag its keys as that
// tag's KeyOfValue makes them; the file keeps pages, directory and header.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/IndexBuilder.h"
#include "index/TableIndex.h"

struct TagInfo {
  std::string Name;        // as the file holds it (upper case)
  std::string Expression;  // the key expression
  std::string Condition;   // the FOR condition; empty when there is none
  bool Descending = false;
  bool Unique = false;     // only the first record of each key value is held
  bool Candidate = false;  // a second record with a key already held is refused
  // The type letter of the key as stored (C, N, D, L) and its length in bytes.
  char KeyType = 'C';
  int16_t KeyLength = 0;
  // Why the tag cannot be kept by this program (a collation other than the
  // code page's byte order, a key form not known); empty when it can.
  std::string Unusable;
};

class TagFile {
 public:
  virtual ~TagFile() = default;
  // The name the file was opened or made under, with its extension, and
  // the path of the open file.
  virtual const std::string& FileName() const = 0;
  virtual const std::string& FilePath() const = 0;
  // Every tag, in the order the file lists them.
  virtual const std::vector<TagInfo>& Tags() const = 0;
  // The same for a reader that knows each tag's value type itself: the
  // KeyType a format can only guess from the keys (a CDX) may be left
  // unguessed here ('C'), which spares reading them.
  virtual const std::vector<TagInfo>& TagsUntyped() const { return Tags(); }
  // Tag Name (any case) as an index with no position; null, reported, when
  // there is no such tag or its pages cannot be used.
  virtual std::unique_ptr<TableIndex> OpenTag(const std::string& Name) = 0;
  // The same for keys of values of type letter ValueType
  // (TableIndex::SetValueType told before any key is read).
  virtual std::unique_ptr<TableIndex> OpenTagOfType(const std::string& Name, char ValueType) {
    std::unique_ptr<TableIndex> tag = OpenTag(Name);
    if (tag) tag->SetValueType(ValueType);
    return tag;
  }
  // A builder of tag Info: the keys go in in any order (as the tag's
  // KeyOfValue makes them); Finish writes the tag's pages after the end of
  // the file and only then points the file's directory at them, so that a
  // stop before that leaves every tag as it was. A tag of that name is
  // replaced; any other is added. Tags opened before are closed by Finish.
  virtual std::unique_ptr<IndexBuilder> BuildTag(const TagInfo& Info, int64_t Expected) = 0;
  // The key text of a value of type letter Type made into the bytes a tag
  // of Info's shape stores (what its builder's Add takes), before the tag
  // is there to be asked (TableIndex::KeyOfValue). False when the format
  // does not tell: the table then asks an empty tag of that shape first.
  virtual bool KeyOfValue(const TagInfo& Info, char Type, std::string& Key) const {
    (void)Info;
    (void)Type;
    (void)Key;
    return false;
  }
  // Removes tag Name from the directory (its pages are left unreferenced).
  virtual bool DropTag(const std::string& Name) = 0;
  // The pages of every tag checked against themselves (order, counts,
  // pointers inside the file, free space): one line for each fault found,
  // naming the tag and the page. The table checks the keys against its
  // records by walking each tag.
  virtual void CheckPages(std::vector<std::string>& Faults) = 0;
  virtual void Close() = 0;
};
