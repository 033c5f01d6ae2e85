/*
 * Lets the user pick the order of a table's records from one list: record order, the structural
 * index's tags and the index files in the table's directory. Texts for the screen and the choices
 * they stand for are filled side by side, so an item's place finds its choice.
 */
#include "app/ChooseOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/AppWindows.h"
#include "files/PlatformFile.h"
#include "platform/FileListing.h"
#include "screen/PickList.h"
#include "screen/Windows.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t ItemText = 60;  // characters of an item's text at most
constexpr std::size_t TagColumn = 11;  // a tag's name and the blank after it
}  // namespace

OrderChoice ChooseOrder(dBaseFile& Table) {
  std::vector<std::string> texts{"no order (record order)"};
  std::vector<OrderChoice> choices{OrderChoice{}};
  if (Table.Structural) {
    for (const StructuralIndex::Tag& tag : Table.Structural->Tags()) {
      std::string text = tag.Info.Name;
      // At least one blank follows the name: NAME is padded to 11 characters, a name of 11 gets a
      // twelfth.
      text.resize(std::max(text.size() + 1, TagColumn), ' ');
      text += tag.Info.Expression;
      if (!tag.Info.Condition.empty()) text += " FOR " + tag.Info.Condition;
      if (tag.Info.Descending) text += " DESCENDING";
      if (tag.Info.Unique) text += " UNIQUE";
      if (tag.Info.Candidate) text += " CANDIDATE";
      texts.push_back(Capped(text, ItemText));
      choices.push_back({OrderChoice::Kind::Tag, tag.Info.Name});
    }
  }
  const std::string directory = DirectoryOf(Table.DataFile.Path);
  const FileListing files = ListDirectory(directory.empty() ? "." : directory, "*.NDX;*.NTX;*.IDX", false);
  for (int32_t i = 0; i < files.NFiles; ++i) {
    const std::string& name = files.Names[static_cast<std::size_t>(i)];
    texts.push_back(Capped(name, ItemText));
    // The choice keeps the whole path, since the text shown may have been cut to 60 characters.
    std::string stem = directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
    // An NDX is named without its extension, an NTX or IDX with it.
    if (UpperCase(name.substr(name.size() >= 4 ? name.size() - 4 : 0)) == ".NDX") stem.resize(stem.size() - 4);
    choices.push_back({OrderChoice::Kind::File, stem});
  }
  std::size_t longest = 0;
  for (const std::string& text : texts) longest = std::max(longest, text.size());
  // An item is a length byte and its text, zero filled. With a longest text of 23, size is 24 and
  // the third item starts at byte 48.
  const auto size = static_cast<uint16_t>(longest + 1);
  std::vector<uint8_t> items(texts.size() * size, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    items[i * size] = static_cast<uint8_t>(texts[i].size());
    std::memcpy(&items[i * size + 1], texts[i].data(), texts[i].size());
  }
  OpenWindow(FileSelectWindow);
  const int32_t chosen = PickFromList(items.data(), size, static_cast<int32_t>(texts.size()), 1);
  CloseWindow(FileSelectWindow);
  // The pick counts from 1, so 1 is choices[0], record order.
  return chosen < 1 ? OrderChoice{} : choices[static_cast<std::size_t>(chosen - 1)];
}
