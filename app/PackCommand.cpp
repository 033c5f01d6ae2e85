#include "app/PackCommand.h"

#include <string>
#include <utility>
#include <vector>

#include "app/AppTable.h"
#include "app/Rovana.h"
#include "index/NdxIndex.h"
#include "screen/Console.h"
#include "table/dBaseFile.h"

namespace {

const std::string IndexExtension = ".NDX";

// Clears the screen (the root window is current between commands) and puts
// Text in its middle.
void ShowStep(const std::string& Text) {
  ClearArea();
  MoveCursor(37, 12);
  Write(Text);
}

struct IndexToBuild {
  std::string Name;  // without extension
  std::string Expression;
};

// The attached indexes, master first, as they are to be built again.
std::vector<IndexToBuild> AttachedIndexes(dBaseFile& Table) {
  std::vector<IndexToBuild> list;
  if (!Table.IndexActive) return list;
  for (const auto& slot : Table.IndexList) {
    if (!slot) break;
    std::string name = slot->NdxFileName;
    if (name.size() >= IndexExtension.size() &&
        name.compare(name.size() - IndexExtension.size(), IndexExtension.size(), IndexExtension) == 0)
      name.resize(name.size() - IndexExtension.size());
    list.push_back({std::move(name), slot->KeyExpression});
  }
  return list;
}

}  // namespace

void PackCommand(dBaseFile& Table) {
  if (Table.WriteRefused()) return;  // neither the pack nor the index builds
  const std::vector<IndexToBuild> indexes = AttachedIndexes(Table);
  ShowStep("Packing");
  Table.TablePack();
  ClearArea();
  if (!indexes.empty()) {
    ShowStep("Indexing");
    // Every index the records were attached to is stale after the pack, not
    // only the master: each is written anew from the packed table.
    // An index that could not be built keeps its old file, whose record
    // numbers are those before the pack: then none is attached again, so that
    // nothing is found or updated through it (the build has said why). When
    // every one was built they are attached again by their file names (a
    // name may hold blanks).
    bool built = true;
    std::vector<std::string> names;
    for (const IndexToBuild& index : indexes) {
      Table.IndexOn(index.Name, index.Expression);
      built = built && Table.IndexActive;
      names.push_back(index.Name);
    }
    Table.IndexCloseAll();
    if (built) Table.IndexAttachFiles(names);
    ClearArea();
  }
  Table.RecordGet(TopRecord);
}
