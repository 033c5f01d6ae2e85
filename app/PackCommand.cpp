#include "app/PackCommand.h"

#include <string>
#include <utility>
#include <vector>

#include "app/AppTable.h"
#include "app/ListWindow.h"
#include "app/Rovana.h"
#include "index/TableIndex.h"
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

// The attached indexes, master first, as they are to be built again.
std::vector<IndexToBuild> AttachedIndexes(dBaseFile& Table) {
  std::vector<IndexToBuild> list;
  if (!Table.IndexActive) return list;
  for (const auto& slot : Table.IndexList) {
    if (!slot) break;
    std::string name = slot->FileName();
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
  const std::string tag = Table.OrderTagName();  // the order goes on after the pack
  ShowStep("Packing");
  // Every index the records were attached to is stale after the pack, not
  // only the master: each is written anew from the packed records and put
  // in place with them. After a failure (said by the pack) the table and
  // its indexes are as they were. Either way they are attached again by
  // their file names (a name may hold blanks).
  const bool packed = Table.TablePack(indexes);
  ClearArea();
  if (packed && !Table.PackNotes.empty()) {
    // What the pack met in the memo fields and did with it.
    std::vector<std::string> lines = {"The pack met memo fields that name no memo:"};
    lines.insert(lines.end(), Table.PackNotes.begin(), Table.PackNotes.end());
    ShowListAndWait("[ PACK ]", lines);
  }
  std::vector<std::string> names;
  for (const IndexToBuild& index : indexes) names.push_back(index.Name);
  Table.IndexCloseAll();
  if (!names.empty()) Table.IndexAttachFiles(names);
  if (!tag.empty()) Table.OrderByTag(tag);
  Table.RecordGet(TopRecord);
}
