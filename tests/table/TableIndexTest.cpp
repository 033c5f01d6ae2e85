// The table's record writes and reads with indexes attached: every attached
// index is kept up to date, the master alone orders navigation, and reading a
// record by number positions the master by the record's key.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "IndexTestTable.h"
#include "util/Bytes.h"

namespace {

class TableIndex : public IndexTableTest {
 protected:
  // Indexes NAME (master), CITY and SALARY, attached in that order.
  void AttachThree() {
    t->IndexOn(Base("name"), "NAME");
    t->IndexOn(Base("city"), "CITY");
    t->IndexOn(Base("pay"), "SALARY");
    t->IndexAttach(Base("name") + "," + Base("city") + " " + Base("pay"));
    ASSERT_NE(t->IndexList[2], nullptr);
  }
  // Each index holds every record once, under the key of its current content.
  void ExpectIndexesMatchTheTable(const std::string& Step) {
    std::map<int32_t, std::vector<std::string>> content;
    const bool active = t->IndexActive;
    t->IndexActive = false;
    for (t->RecordGet(TopRecord); !t->AtEnd; t->RecordGet(NextRecord))
      content[t->RecordNumber] = {t->FieldGetN(1), t->FieldGetN(2), t->FieldGetN(4)};
    t->IndexActive = active;
    const char* names[] = {"name", "city", "pay"};
    for (int i = 0; i < 3; ++i) {
      const auto check = Check(names[i]);
      ASSERT_EQ(check.Problems, "") << Step << " " << names[i];
      for (const auto& e : check.Entries) {
        const std::string& field = content[e.Record][static_cast<std::size_t>(i)];
        if (i < 2) {
          ASSERT_EQ(e.Key, field) << Step << " " << names[i] << " record " << e.Record;
        } else {
          ASSERT_EQ(NdxKeyValue(e.Key), field == "        " ? 0.0 : std::stod(field)) << Step << " record " << e.Record;
        }
      }
    }
  }
};

TEST_F(TableIndex, EveryAttachedIndexFollowsRandomWrites) {
  MakeTable({{"Cid", "Rome", "", "5"}, {"Ann", "Oslo", "", "7"}});
  AttachThree();
  std::mt19937 rng(7);
  auto pick = [&](std::initializer_list<const char*> list) { return std::string(list.begin()[rng() % list.size()]); };
  for (int step = 1; step <= 600; ++step) {
    const bool append = rng() % 3 == 0;
    if (append) {
      t->RecordBlank();
      t->FieldPutN(1, "New");
      t->NumberPutN(4, 1);
    } else {
      t->RecordGet(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(t->RecordCount)));
    }
    switch (rng() % 4) {
      case 0: t->FieldPutN(1, pick({"Ann", "Bob", "Cid", "Dee", "Eve"})); break;
      case 1: t->FieldPutN(2, pick({"Bern", "Oslo", "Rome"})); break;
      case 2: t->NumberPutN(4, static_cast<double>(rng() % 20) - 5); break;
      default: break;  // rewritten unchanged
    }
    const int32_t number = t->RecordNumber;
    if (append) {
      t->RecordAppend();
    } else if (rng() % 5 == 0) {
      t->RecordDelete();
    } else {
      t->RecordPut(number);
    }
    ASSERT_TRUE(errors.Errors.empty()) << errors.Describe();
    // The master stands on the record just written.
    EXPECT_EQ(Master().CurrentRecord, t->RecordNumber);
    ExpectIndexesMatchTheTable("step " + std::to_string(step));
  }
  EXPECT_EQ(Navigation(), Records(Check("name")));
  t->TableClose();
}

TEST_F(TableIndex, ReadingByNumberFindsTheRecordsKeyInsteadOfWalking) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= 3000; ++r) rows.push_back({"N" + std::to_string(r % 700), "C", "", std::to_string(r)});
  MakeTable(rows);
  t->IndexOn(Base("name"), "NAME");
  const auto order = Records(Check("name"));
  ASSERT_EQ(order.size(), 3000u);
  std::mt19937 rng(3);
  for (int i = 0; i < 200; ++i) {
    const std::size_t at = rng() % order.size();
    t->RecordGet(TopRecord);
    t->RecordGet(order[at]);
    ASSERT_EQ(t->RecordNumber, order[at]);
    ASSERT_EQ(Master().CurrentRecord, order[at]);
    // A few leaves along the equal keys, not the whole index.
    EXPECT_LE(Master().LeafVisits, 3) << order[at];
    // Same position as the walk would give: the next move continues in order.
    t->RecordGet(NextRecord);
    if (at + 1 < order.size()) {
      ASSERT_EQ(t->RecordNumber, order[at + 1]);
    } else {
      ASSERT_TRUE(t->AtEnd);
    }
  }
  t->TableClose();
}

TEST_F(TableIndex, RecordWithoutAnEntryIsNotReadAndGetsOneWhenWritten) {
  MakeTable({{"Cid"}, {"Ann"}});
  t->IndexOn(Base("name"), "NAME");
  // A third record added behind the index's back.
  t->IndexActive = false;
  t->RecordBlank();
  t->FieldPutN(1, "Bob");
  t->RecordAppend();
  t->IndexActive = true;
  t->RecordGet(1);
  t->RecordGet(3);
  EXPECT_EQ(t->RecordNumber, 1);  // not read, nothing reported
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  t->FieldPutN(1, "Bob");
  t->RecordPut(3);
  EXPECT_EQ(Records(Check("name")), (std::vector<int32_t>{2, 3, 1}));
  t->TableClose();
}

}  // namespace
