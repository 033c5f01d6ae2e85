// The match list on its own: the entries' bytes, a list that outgrows its
// first block, running out of memory, the "Empty" list and the append text.
#include <cstdio>
#include <cstdlib>

#include "StartedApp.h"
#include "app/MatchList.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"

namespace {

// A realloc that fails from the N-th call on.
int reallocCalls = 0;
int failFrom = 0;
void* FailingRealloc(void* Block, std::size_t Bytes) {
  return ++reallocCalls >= failFrom ? nullptr : std::realloc(Block, Bytes);
}

class MatchListTest : public StartedAppTest {
 protected:
  void TearDown() override {
    SetMatchRealloc(nullptr);
    if (table) table->TableClose();
    StartedAppTest::TearDown();
  }
  void Open() {
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    table->TableOpen();
    list.Init(table.get(), "[ ITEMS ]", 10, 2, 70, 22, 14, 1, 7, 1, 7);
  }
  std::string EntryText(int N) const {
    const uint8_t* e = list.MatchItems.get() + static_cast<std::size_t>(N - 1) * list.MatchItemSize;
    return std::string(reinterpret_cast<const char*>(e + 1), e[0]);
  }
  int32_t EntryRecord(int N) const {
    const uint8_t* e = list.MatchItems.get() + static_cast<std::size_t>(N) * list.MatchItemSize;
    return static_cast<int32_t>(GetLE32(e - 4));
  }
  std::unique_ptr<dBaseFile> table;
  MatchList list;
};

TEST_F(MatchListTest, EntriesHoldTheValueAndTheRecordNumberSortedOverManyBlocks) {
  // 3000 records in descending order: more than the first block holds, so
  // the list grows; all of them match.
  std::vector<std::vector<std::string>> records;
  for (int i = 3000; i >= 1; --i) {
    char name[9];
    std::snprintf(name, sizeof name, "N%04d", i);
    records.push_back({name, std::to_string(i % 1000)});
  }
  MakeTable(records);
  Open();
  list.SetAppendEntry(true);
  keys.Then("{Esc}");
  EXPECT_FALSE(list.BuildMatches("name", "n", "name"));
  ASSERT_NE(list.MatchItems, nullptr);
  EXPECT_EQ(list.MatchItemSize, 13);
  ASSERT_EQ(list.MatchCount, 3001);
  EXPECT_EQ(list.MatchBytes, 3001 * 13);
  for (int n = 1; n <= 3000; ++n) {
    char name[9];
    std::snprintf(name, sizeof name, "N%04d   ", n);
    ASSERT_EQ(EntryText(n), name) << n;
    ASSERT_EQ(EntryRecord(n), 3001 - n) << n;
  }
  EXPECT_EQ(EntryText(3001), "- APPEND");
  EXPECT_EQ(table->RecordNumber, 1);  // back on the first record
  EXPECT_FALSE(table->AtEnd);
}

TEST_F(MatchListTest, ChoosingAnEntryReadsItsRecord) {
  MakeTable({{"Cid", "1"}, {"Ann", "2"}, {"Bob", "3"}});
  Open();
  list.SetAppendEntry(true);
  keys.Then("{Down}{Down}{Enter}");
  EXPECT_TRUE(list.BuildMatches("NAME", "", "NAME"));
  EXPECT_FALSE(list.AppendChosen);
  EXPECT_EQ(list.MatchChoice, 3);
  EXPECT_EQ(table->RecordNumber, 1);
  EXPECT_EQ(table->FieldGet("NAME"), "Cid     ");
  // Shown again, the bar starts on the last choice; the last entry appends.
  OpenWindow(list.ItemsWindow);
  keys.Then("{Down}{Enter}", [] { EXPECT_EQ(TheScreen().Attr(12, 5), 0x71); });
  EXPECT_TRUE(list.PickMatch());
  CloseWindow(list.ItemsWindow);
  EXPECT_TRUE(list.AppendChosen);
  EXPECT_EQ(list.MatchChoice, 4);
  list.ClearMatches();
  EXPECT_EQ(list.MatchItems, nullptr);
  EXPECT_EQ(list.MatchChoice, 1);
}

TEST_F(MatchListTest, WithoutTheAppendEntryNoMatchShowsEmptyUntilEnterOrEsc) {
  MakeTable({{"Ann", "2"}});
  Open();
  for (const char* end : {"{Enter}", "{Esc}"}) {
    keys.Then(std::string("x{Down}{F10}") + end, [] {
      // ItemsWindow's interior is 59 x 19 from 11,3: "Empty" at 28, 10.
      EXPECT_EQ(HeadlessMachine::Text(38, 12, 5), "Empty");
      EXPECT_EQ(TrimRight(HeadlessMachine::Text(11, 3, 59)), "");
    });
    EXPECT_FALSE(list.BuildMatches("NAME", "Bob", "NAME"));
    EXPECT_TRUE(keys.Done());
    EXPECT_EQ(list.MatchCount, 0);
  }
}

TEST_F(MatchListTest, TheSearchShowsWorkingInBlinkingText) {
  MakeTable({{"Ann", "2"}});
  Open();
  // The report of a failing block comes while "Working" is shown.
  std::string working;
  uint8_t attribute = 0;
  SetErrorHandler([&](int16_t, const std::string&) {
    working = HeadlessMachine::Text(37, 12, 7);
    attribute = TheScreen().Attr(37, 12);
  });
  failFrom = 1;
  reallocCalls = 0;
  SetMatchRealloc(FailingRealloc);
  EXPECT_FALSE(list.BuildMatches("NAME", "", "NAME"));
  SetErrorHandler({});
  EXPECT_EQ(working, "Working");
  EXPECT_EQ(attribute, 0x9E);  // yellow on blue, blinking
}

TEST_F(MatchListTest, RunningOutOfMemoryGivesAMessageAndNoList) {
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= 2500; ++i) records.push_back({"R" + std::to_string(i), "1"});
  MakeTable(records);
  Open();
  list.SetAppendEntry(true);
  // The first block, then the growth past 1024 and past 2048 entries.
  for (int fail : {1, 2, 3}) {
    failFrom = fail;
    reallocCalls = 0;
    SetMatchRealloc(FailingRealloc);
    table->RecordGet(7);
    EXPECT_FALSE(list.BuildMatches("NAME", "r", "NAME")) << fail;
    EXPECT_EQ(list.MatchItems, nullptr);
    EXPECT_EQ(list.MatchCount, 0);
    ASSERT_EQ(errors.Errors.size(), 1u) << fail;
    EXPECT_EQ(errors.Errors[0].Code, 203);
    EXPECT_EQ(errors.Errors[0].Text, "Not enough memory for the list of matches");
    errors.Clear();
    EXPECT_EQ(table->RecordNumber, 1);
  }
  // With memory again the same search gives the whole list.
  SetMatchRealloc(nullptr);
  keys.Then("{Esc}");
  list.BuildMatches("NAME", "r", "NAME");
  EXPECT_EQ(list.MatchCount, 2501);
}

TEST_F(MatchListTest, AppendEntryTextIsCentredOrCut) {
  struct Case {
    int Width;
    const char* Text;
  };
  for (const Case& c : {Case{0, ""}, Case{3, "- A"}, Case{9, "- APPEND "}, Case{10, "- APPEND -"},
                        Case{11, "- APPEND - "}, Case{13, " - APPEND -  "}, Case{20, "     - APPEND -     "}})
    EXPECT_EQ(AppendEntryText(c.Width), c.Text) << c.Width;
}

TEST_F(MatchListTest, AnEmptyTableListsOnlyTheAppendEntry) {
  MakeTable({});
  Open();
  list.SetAppendEntry(true);
  keys.Then("{Enter}");
  EXPECT_TRUE(list.BuildMatches("NAME", "x", "NAME"));
  EXPECT_TRUE(list.AppendChosen);
  EXPECT_EQ(list.MatchCount, 1);
}

}  // namespace

// The scan of a field tests it where the record lies in the file's buffer;
// an expression (here the field and an empty literal) is evaluated record by
// record. Both must find the same records and give the same list, for a
// table read through many buffer fills and for records nearly as wide as
// the buffer (one record a fill).
TEST_F(MatchListTest, FieldTestedInPlaceFindsWhatTheExpressionFinds) {
  for (const int wideFields : {0, 15}) {
    DbfFixture fixture;
    fixture.Fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}};
    for (int f = 0; f < wideFields; ++f) fixture.Fields.push_back({"W" + std::to_string(f), 'C', 250});
    const char* names[] = {"ann", "Anna", "BOB", "an", "ANDY", "", "xan"};
    for (int i = 0; i < 2500; ++i) {
      std::vector<std::string> values = {names[i % 7], std::to_string(i % 900)};
      values.resize(2 + static_cast<std::size_t>(wideFields), "an");
      fixture.Add(values, i % 11 == 0);
    }
    fixture.Write(dir.Path("T.DBF"));
    Open();
    table->RecordGet(5);
    for (const std::string text : {"an", "ANN", "", "q"}) {
      ASSERT_TRUE(list.SearchTable("NAME", text, "AGE"));
      auto entries = [&] {
        return std::string(reinterpret_cast<const char*>(list.MatchItems.get()),
                           static_cast<std::size_t>(list.MatchCount) * list.MatchItemSize);
      };
      const std::string inPlace = entries();
      const int32_t count = list.MatchCount;
      ASSERT_TRUE(list.SearchTable("NAME+\"\"", text, "AGE"));
      EXPECT_EQ(list.MatchCount, count) << text;
      EXPECT_TRUE(inPlace == entries())
          << text << " with " << wideFields << " wide fields";
      EXPECT_EQ(table->RecordNumber, 1);
    }
    table->TableClose();
    table.reset();
  }
}
