/*
 * Builds the small people table that tests start from, opens tables by base name and lists the
 * files in the test's directory.
 */
#include "support/TableTestBase.h"

#include <algorithm>
#include <filesystem>

DbfFixture TableTestBase::People() const {
  DbfFixture t;
  t.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5, 1}, {"BORN", 'D', 8}, {"OK", 'L', 1}};
  t.Add({"Ann", "31.5", "19900115", "T"});
  t.Add({"Bob", "42.0", "19811231", "F"}, true);
  t.Add({"Cid", "7.2", "20150704", "T"});
  return t;
}

std::unique_ptr<dBaseFile> TableTestBase::Open(const std::string& Name) {
  auto table = std::make_unique<dBaseFile>(Base(Name));
  table->TableOpen();
  return table;
}

std::vector<std::string> TableTestBase::Entries(const std::string& Sub) const {
  std::vector<std::string> names;
  // A directory iterator promises no order, so the names are sorted to compare equal from run to
  // run.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path(Sub))) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
