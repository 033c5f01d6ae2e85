// A table for the index tests that need one: NAME C10, CITY C8, BORN D8,
// SALARY N8.2, OK L1, in the table tests' temporary directory, opened as a
// table object that records its progress reports.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/TableTestBase.h"

class ProgressTable : public dBaseFile {
 public:
  using dBaseFile::dBaseFile;
  void ReportProgress(int32_t Code, int32_t Value, int32_t Total) override {
    Progress.push_back({Code, Value, Total});
  }
  std::vector<std::array<int32_t, 3>> Progress;
};

class IndexTableTest : public TableTestBase {
 protected:
  // Writes the table with one row of values per record (and the deleted
  // marks), then opens it.
  void MakeTable(const std::vector<std::vector<std::string>>& Rows, const std::vector<bool>& Deleted = {}) {
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"BORN", 'D', 8}, {"SALARY", 'N', 8, 2}, {"OK", 'L', 1}};
    for (std::size_t i = 0; i < Rows.size(); ++i) f.Add(Rows[i], i < Deleted.size() && Deleted[i]);
    f.Write(Base() + ".DBF");
    t = std::make_unique<ProgressTable>(Base());
    t->TableOpen();
  }
  NdxIndex& Master() { return static_cast<NdxIndex&>(*t->IndexList[0]); }
  NdxCheckResult Check(const std::string& Index) { return NdxCheck(dir.Path(Index + ".NDX"), t->RecordCount); }
  // Records in the order of the table's navigation.
  std::vector<int32_t> Navigation() {
    std::vector<int32_t> seen;
    for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord)) seen.push_back(t->RecordNumber);
    return seen;
  }
  static std::vector<int32_t> Records(const NdxCheckResult& R) {
    std::vector<int32_t> v;
    for (const auto& e : R.Entries) v.push_back(e.Record);
    return v;
  }
  std::unique_ptr<ProgressTable> t;
};
