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

// One record's values for the tests of NTX and IDX files: NAME repeats,
// BORN is empty every seventh record, SALARY is below 0 about half the time.
struct IndexRow {
  std::string Name, City, Born, Salary;
};

class IndexTableTest : public TableTestBase {
 protected:
  // Count records of IndexRow values (held in RowsMade), every DeletedEvery-th
  // from the third marked deleted.
  void MakeRows(int Count, int DeletedEvery = 0) {
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> deleted;
    for (int i = 1; i <= Count; ++i) {
      IndexRow r{"N" + std::to_string(i * 37 % 23), "C" + std::to_string(i % 3),
                 i % 7 == 0 ? "" : std::to_string(19500101 + 10000 * (i * 13 % 40) + i % 28),
                 std::to_string((i * 7919 % 4001) - 2000) + ".25"};
      RowsMade.push_back(r);
      rows.push_back({r.Name, r.City, r.Born, r.Salary});
      deleted.push_back(DeletedEvery > 0 && i % DeletedEvery == 3);
    }
    MakeTable(rows, deleted);
  }
  // Edits of NAME, SALARY and BORN, appends and deletion marks, as the form
  // makes them; false (with a test failure) when one was reported.
  bool WriteSteps() {
    for (int step = 0; step < 60; ++step) {
      const int n = 1 + step * 17 % t->RecordCount;
      if (step % 5 == 4) {
        t->RecordBlank();
        t->FieldPutN(1, "A" + std::to_string(step));
        t->NumberPutN(4, -step * 3.5);
        t->RecordAppend();
        continue;
      }
      t->RecordGet(n);
      if (step % 3 == 0) t->FieldPutN(1, "E" + std::to_string(step % 9));
      if (step % 3 == 1) t->NumberPutN(4, step * 11.5 - 300);
      if (step % 3 == 2) t->FieldPutN(3, std::to_string(20000101 + step));
      if (step % 7 == 6) t->RecordDelete();
      else t->RecordPut(n);
      if (!errors.Errors.empty()) {
        ADD_FAILURE() << errors.Describe();
        return false;
      }
    }
    return true;
  }
  std::vector<IndexRow> RowsMade;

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
