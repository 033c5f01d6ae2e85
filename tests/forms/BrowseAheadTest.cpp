// A sorted or filtered grid reads the records of a stretch of its list
// ahead of the bar (RecordsAhead): the rows show the records of the list
// in its order wherever the bar goes, and what the table holds at once
// after a write (an edit, a deletion mark).
#include "BrowseFixture.h"
#include "forms/BrowseAhead.h"
#include "support/FaultFileEnv.h"

namespace {

constexpr int Records = 300;

// Record N holds NAME "K" and three digits of (N * 37) mod 300, every value
// once: in NAME order the grid shows K000, K001, ..., far from file order.
int ValueOf(int N) { return N * 37 % Records; }
std::string Name(int V) {
  const std::string digits = std::to_string(V);
  return "K" + std::string(3 - digits.size(), '0') + digits;
}

class BrowseAheadTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    std::vector<std::vector<std::string>> records;
    for (int n = 1; n <= Records; ++n) records.push_back({Name(ValueOf(n)), "x" + std::to_string(n)});
    Make({{"NAME", 'C', 6}, {"NOTE", 'C', 8}}, records);
  }

  // The NAME of each row, top to bottom, a deleted one with "*".
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= RecordRows; ++r) rows.push_back(TrimRight(GridRow(r).substr(0, 6)));
    return rows;
  }
  // The rows show the sorted values From, From + 1, ... (20 of them).
  static void ExpectSortedFrom(int From) {
    std::vector<std::string> want;
    for (int v = From; v < From + RecordRows; ++v) want.push_back("  " + Name(v));
    const auto rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], TrimRight(want[i])) << "row " << i + 1;
  }
  // The NOTE column of the bar's row.
  static std::string BarNote() { return TrimRight(GridRow(BarRow()).substr(9, 8)); }
};

TEST_F(BrowseAheadTest, RowsFollowTheSortedListWhereverTheBarGoes) {
  const std::string before = ReadFileBytes(dir.Path("T.DBF"));
  // From record 1 (K037) on: the sort keeps the bar on it, on the top row.
  keys.Then("{F2}").Then("{F5}");
  keys.Then("{PgDn}", [] { ExpectSortedFrom(37); });
  keys.Then("{PgDn}{PgDn}{PgDn}", [] { ExpectSortedFrom(57); });
  keys.Then("{PgUp}", [] { ExpectSortedFrom(117); });
  std::string downs;
  for (int i = 0; i < 70; ++i) downs += "{Down}";
  keys.Then(downs, [] { ExpectSortedFrom(97); });
  keys.Then("{CtrlEnd}", [] {
    EXPECT_EQ(BarText(4), "K167");
    ExpectSortedFrom(148);
  });
  keys.Then("{CtrlHome}", [] { ExpectSortedFrom(280); });
  std::string ups;
  for (int i = 0; i < 25; ++i) ups += "{Up}";
  keys.Then("{CtrlEnd}" + ups, [] {
    ExpectSortedFrom(0);
    EXPECT_EQ(BarText(4), "K000");
  });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(BarText(4), "K274");
    ExpectSortedFrom(274);
  });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(ReadFileBytes(dir.Path("T.DBF")), before);
}

// An edit and a deletion mark show at once, also on rows read again after
// the bar has left them and come back.
TEST_F(BrowseAheadTest, WritesShowAtOnceInASortedGrid) {
  keys.Then("{F2}").Then("{F5}");
  keys.Then("{Right}changed{Enter}{Down}{Up}", [] { ExpectSortedFrom(37); });
  keys.Then("{PgDn}{PgUp}", [] { EXPECT_EQ(BarNote(), "changed"); });
  keys.Then("{Down}{F9}{Down}{Up}", [] { EXPECT_EQ(BarNote(), "changed"); });
  keys.Then("{PgDn}{PgDn}{PgUp}{PgUp}", [] {
    EXPECT_EQ(GridRow(2).substr(0, 6), "* K038");
    EXPECT_EQ(BarRow(), 2);
  });
  keys.Then("{Esc}", [] {
    EXPECT_EQ(GridRow(1).substr(0, 6), "  K037");
    EXPECT_EQ(GridRow(2).substr(0, 6), "* K038");
    EXPECT_EQ(TrimRight(GridRow(1).substr(9, 8)), "changed");
  });
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(RawRecord(1), " K037  changed ");
  int marked = 0;
  for (int n = 1; n <= Records; ++n)
    if (ValueOf(n) == 38) marked = n;
  EXPECT_EQ(RawRecord(marked)[0], '*');
}

// The stretch itself: bytes as the file holds them, records close together
// read together, a write or another list never served from old copies.
TEST_F(BrowseAheadTest, StretchesHoldTheFilesBytes) {
  RecordList inOrder, scattered;
  for (int32_t n = 1; n <= Records; ++n) inOrder.push_back(n);
  for (int32_t n = Records; n >= 1; n -= 3) scattered.push_back(n);
  const std::string dbf = ReadFileBytes(dir.Path("T.DBF"));
  const auto record = [&](int32_t N) {
    return dbf.substr(static_cast<std::size_t>(table->HeaderLength + (N - 1) * table->RecordLength),
                      static_cast<std::size_t>(table->RecordLength));
  };
  const auto bytesAt = [&](RecordsAhead& Ahead, const RecordList& List, int64_t Place) {
    const uint8_t* bytes = Ahead.At(*table, List, Place, true, false);
    return bytes == nullptr ? std::string("(none)")
                            : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(table->RecordLength));
  };
  {
    FaultFileEnv files;
    RecordsAhead ahead;
    for (std::size_t i = 0; i < inOrder.size(); ++i)
      ASSERT_EQ(bytesAt(ahead, inOrder, static_cast<int64_t>(i)), record(inOrder[i])) << "place " << i;
    EXPECT_LE(files.Reads, Records / 30);  // records of 15 bytes side by side: one read a stretch
  }
  RecordsAhead ahead;
  for (std::size_t i = 0; i < scattered.size(); ++i)
    ASSERT_EQ(bytesAt(ahead, scattered, static_cast<int64_t>(i)), record(scattered[i])) << "place " << i;
  // The same places of another list are that list's records.
  EXPECT_EQ(bytesAt(ahead, inOrder, 5), record(6));
  EXPECT_EQ(bytesAt(ahead, scattered, 5), record(scattered[5]));
  // A write through the table: the held copy is read anew.
  table->RecordGet(scattered[5]);
  table->FieldPutN(2, "new");
  table->RecordPut(scattered[5]);
  EXPECT_EQ(bytesAt(ahead, scattered, 5).substr(7, 8), "new     ");
  ahead.Clear();
  EXPECT_EQ(bytesAt(ahead, scattered, 6), record(scattered[6]));
}

// The stretch beyond the bar's, read ahead (as the worker reads it) and
// then written to before the bar gets there: it is dropped and the bar's
// records are read anew; unwritten, it is taken as read. Forward the
// stretch after is read ahead, back the one before; with the worker, a walk
// both ways sees every record as the file holds it.
TEST_F(BrowseAheadTest, StretchesReadAheadHoldWhatTheTableHolds) {
  RecordList byName(Records);  // the NAME order: record N at place ValueOf(N)
  for (int32_t n = 1; n <= Records; ++n) byName[static_cast<std::size_t>(ValueOf(n))] = n;
  const int64_t span = RecordsAhead::Span;  // records of 15 bytes: stretches of Span places
  ASSERT_LT(2 * span, Records);
  const auto record = [&](int32_t N) {
    const std::string dbf = ReadFileBytes(dir.Path("T.DBF"));
    return dbf.substr(static_cast<std::size_t>(table->HeaderLength + (N - 1) * table->RecordLength),
                      static_cast<std::size_t>(table->RecordLength));
  };
  const auto text = [&](const uint8_t* Bytes) {
    return Bytes == nullptr ? std::string("(none)")
                            : std::string(reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(table->RecordLength));
  };
  const auto write = [&](int32_t N, const std::string& Note) {
    table->RecordGet(N);
    table->FieldPutN(2, Note);
    table->RecordPut(N);
  };
  const auto at = [&](RecordsAhead& Ahead, int64_t Place, bool Forward) {
    return text(Ahead.At(*table, byName, Place, Forward, !Forward));
  };
  const auto rec = [&](int64_t Place) { return record(byName[static_cast<std::size_t>(Place)]); };
  {
    RecordsAhead ahead(false);
    ASSERT_EQ(at(ahead, 0, true), rec(0));  // places 0 to span - 1; the next span read ahead
    ahead.FinishAhead();
    EXPECT_EQ(at(ahead, span + 10, true), rec(span + 10));
    EXPECT_EQ(ahead.TakenAhead(), 1);
    EXPECT_EQ(ahead.DroppedAhead(), 0);
  }
  {
    RecordsAhead ahead(false);
    ASSERT_EQ(at(ahead, 0, true), rec(0));
    ahead.FinishAhead();  // read before the write
    write(byName[static_cast<std::size_t>(span + 10)], "later");
    const std::string seen = at(ahead, span + 10, true);
    EXPECT_EQ(seen.substr(7, 8), "later   ");
    EXPECT_EQ(seen, rec(span + 10));
    EXPECT_EQ(ahead.TakenAhead(), 0);
    EXPECT_EQ(ahead.DroppedAhead(), 1);
  }
  {
    RecordsAhead ahead(false);
    const int64_t last = Records - 1;
    ASSERT_EQ(at(ahead, last, false), rec(last));  // the last span and some; the span before it read ahead
    ahead.FinishAhead();
    write(byName[static_cast<std::size_t>(last)], "near");  // the bar's own record: its stretch is read anew too
    EXPECT_EQ(at(ahead, last, false).substr(7, 8), "near    ");
    EXPECT_EQ(ahead.DroppedAhead(), 1);  // the one before, read ahead before the write
    EXPECT_EQ(at(ahead, last - span - 10, false), rec(last - span - 10));
  }
  RecordsAhead ahead;
  for (int round = 0; round < 3; ++round) {
    for (int64_t i = 0; i < Records; ++i) {
      if (i == 100) write(byName[static_cast<std::size_t>(i + span + 5)], "round" + std::to_string(round));
      ASSERT_EQ(at(ahead, i, true), rec(i)) << "place " << i;
    }
    for (int64_t i = Records; i-- > 0;) ASSERT_EQ(at(ahead, i, false), rec(i)) << "place " << i;
  }
  EXPECT_GT(ahead.TakenAhead(), 0);
}

}  // namespace
