// --check of the structural index: every tag's pages (the format's own
// check), then each tag walked and its entries held against the keys
// recomputed from the records, its FOR condition and uniqueness applied.
#include "table/StructuralCheck.h"

#include <map>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/StructuralIndex.h"
#include "table/TableDialect.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

constexpr int LinesPerTag = 20;  // then the rest counted in one line

std::string Trimmed(const std::string& Key, bool Text) { return Text ? TrimRight(Key) : Key; }

void CheckTag(dBaseFile& T, StructuralIndex::Tag& Tag, std::vector<std::string>& Out) {
  TableIndex& x = *Tag.Index;
  const bool text = x.KeyType == 0;
  // What the records give: the key of each record the tag is to hold.
  std::map<int32_t, std::string> wanted;
  KeptRecords kept(T, Tag.Info);
  std::string key;
  T.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    if (!TagKeyOf(T, x, Tag.Info.Condition, Record, N, key) || !kept.Takes(key, N)) return true;
    wanted.emplace(N, Trimmed(key, text));
    return true;
  });
  // What the tag holds, walked in its order.
  std::map<int32_t, std::string> held;
  std::vector<std::string> lines;
  int more = 0;
  const auto add = [&](const std::string& Line) {
    if (static_cast<int>(lines.size()) < LinesPerTag) lines.push_back("tag " + Tag.Info.Name + ": " + Line);
    else ++more;
  };
  bool keys = true;
  {
    // The format's report of a damaged page is the line of this check.
    ErrorReportsHeld reports;
    for (int32_t r = x.Skip(TopRecord); !x.AtBoundary && !x.Damaged; r = x.Skip(NextRecord)) {
      std::string stored;
      keys = x.CurrentEntryKey(stored) && keys;
      if (!held.emplace(r, Trimmed(stored, text)).second) add("record " + std::to_string(r) + " has several entries");
      if (held.size() > static_cast<std::size_t>(T.RecordCount) + 1) break;  // a cycle: said by the pages' check
    }
    if (x.Damaged) {
      Out.push_back("tag " + Tag.Info.Name + ": the tag is damaged" +
                    (reports.Held.empty() ? std::string() : " (" + reports.Held.front() + ")") +
                    "; rovana --repair builds it anew");
      return;
    }
  }
  for (const auto& [record, k] : held) {
    const auto w = wanted.find(record);
    if (record < 1 || record > T.RecordCount) add("an entry names record " + std::to_string(record) + ", not a record of the table");
    else if (w == wanted.end())
      add(LeftOutLine(Tag.Info, record));
    else if (keys && w->second != k) add("record " + std::to_string(record) + ": the key in the tag is not the record's");
  }
  for (const auto& [record, k] : wanted)
    if (!held.contains(record)) add("record " + std::to_string(record) + " has no entry");
  if (more > 0) lines.push_back("tag " + Tag.Info.Name + ": " + std::to_string(more) + " more problems");
  Out.insert(Out.end(), lines.begin(), lines.end());
}

}  // namespace

std::vector<std::string> StructuralCheck(dBaseFile& T) {
  std::vector<std::string> out;
  if (!StructuralIndexFlagged(T)) return out;
  if (!T.Structural) {
    // Tags known from the file's directory can be built anew; without it
    // they must be made again.
    out.push_back(T.StructuralProblem + (T.StructuralTags.empty() ? "; rovana --index with --tag makes a tag anew"
                                                                  : "; rovana --repair builds it anew"));
    return out;
  }
  T.Structural->File().CheckPages(out);
  for (StructuralIndex::Tag& tag : T.Structural->Tags()) CheckTag(T, tag, out);
  return out;
}
