/*
 * Merges an index's entries with the table's records to find where they disagree. The expression,
 * key shape and condition are tested first, and a fault in one of them ends the check before any
 * keys are compared. The entries, sorted by record number, are then walked beside the records in
 * one pass that reads each record into the table's own buffer.
 */
#include "table/IdxTableCheck.h"

#include <algorithm>

#include "files/PlatformFile.h"
#include "index/IdxIndex.h"
#include "table/IndexAgreement.h"
#include "table/KeyExpression.h"
#include "table/KeptIndex.h"
#include "table/dBaseFile.h"

namespace {

// Past this many, the lines of one kind are counted, not listed.
constexpr int ListedPerKind = 20;

struct Lines {
  std::vector<std::string> Out;
  void Add(int& Seen, const std::string& Line) {
    // Seen goes on counting past the limit because More needs the total: 25 faults give 20 lines
    // and "5 more".
    if (++Seen <= ListedPerKind) Out.push_back(Line);
  }
  void More(int Seen, const std::string& What) {
    if (Seen > ListedPerKind) Out.push_back(std::to_string(Seen - ListedPerKind) + " more " + What + " not listed");
  }
};

}  // namespace

std::vector<std::string> IdxCheck(dBaseFile& T, const std::string& IndexName) {
  Lines out;
  T.IndexCloseAll();
  IdxIndex x;
  if (!x.Open(IndexName)) {  // why: reported by the engine
    out.Out.push_back(BaseNameOf(IndexName) + " cannot be read as an IDX index");
    return out.Out;
  }
  std::string why;
  if (!KeyExpressionFits(T, x.KeyExpression, why)) {
    out.Out.push_back("expression \"" + x.KeyExpression + "\" is not a key of this table: " + why);
    x.Close();
    return out.Out;
  }
  // This also sets the value type of x. A fault is held back until the node faults are listed.
  const std::string shape = IdxShapeFault(T, x);
  std::vector<IdxEntryAt> entries;
  x.CheckNodes(out.Out, entries);
  if (!shape.empty()) {
    out.Out.push_back(shape);
    x.Close();
    return out.Out;
  }
  const TagInfo rules = RulesOf(x);
  if (const std::string condition = ConditionFault(T, rules); !condition.empty()) {
    out.Out.push_back(condition);
    x.Close();
    return out.Out;
  }
  KeptRecords kept(T, rules);
  std::stable_sort(entries.begin(), entries.end(), [](const IdxEntryAt& A, const IdxEntryAt& B) { return A.Record < B.Record; });
  int missing = 0, twice = 0, outside = 0, differing = 0;
  const auto node = [](const IdxEntryAt& E) { return "node at " + std::to_string(E.Node) + ": "; };
  std::size_t at = 0;
  // Numbers below 1 sort to the front and must be passed here, or the cursor would never reach
  // record 1.
  for (; at < entries.size() && entries[at].Record < 1; ++at)
    out.Add(outside, node(entries[at]) + "an entry names record " + std::to_string(entries[at].Record) +
                         ", not a record of the table");
  std::string key;
  for (int32_t n = 1; n <= T.RecordCount; ++n) {
    std::size_t times = 0;
    T.RecordGet(n);
    T.IndexKey(x, key);
    // The comparison covers the whole key length: "AB" in a character key of 4 becomes "AB" and
    // two blanks.
    key.resize(static_cast<std::size_t>(x.KeyLength), x.KeyType == 0 ? ' ' : '\0');
    const bool wanted = kept.Passes(T.RecordBuffer.data(), n) && kept.Takes(key, n);
    // Takes every entry of record n, so the cursor ends on a later record. An unwanted record is
    // told once, a wrong key for each entry.
    for (; at < entries.size() && entries[at].Record == n; ++at, ++times)
      if (!wanted && times == 0)
        out.Add(differing, node(entries[at]) + LeftOutLine(rules, n));
      else if (wanted && entries[at].Key != key)
        out.Add(differing, node(entries[at]) + "record " + std::to_string(n) + ": the key in the index is not the record's");
    if (times == 0 && wanted) out.Add(missing, "record " + std::to_string(n) + " has no entry");
    if (times > 1) out.Add(twice, "record " + std::to_string(n) + " has " + std::to_string(times) + " entries");
  }
  // Whatever the pass left over lies beyond the last record.
  for (; at < entries.size(); ++at)
    out.Add(outside, node(entries[at]) + "an entry names record " + std::to_string(entries[at].Record) +
                         ", past the table's " + std::to_string(T.RecordCount));
  out.More(missing, "records without an entry");
  out.More(twice, "records with several entries");
  out.More(outside, "entries naming no record");
  out.More(differing, "keys");
  x.Close();
  return out.Out;
}
