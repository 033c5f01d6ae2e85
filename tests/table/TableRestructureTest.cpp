// The rebuild under a new structure: every kind of change on a table with
// memos, a deleted record and an index, with every value checked after it
// (by our engine and by the outside readers); the conversions of a value
// from one type to another; the list of what would not fit, written before
// anything is; and an interruption at every write, which leaves the old
// table or the new one, whole.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/OutsideReaders.h"
#include "support/TableTestBase.h"
#include "support/TableView.h"
#include "support/CodePageInUse.h"
#include "table/TableCheck.h"
#include "table/TableRestructure.h"
#include "util/Strings.h"

namespace {

class TableRestructureTest : public TableTestBase {
 protected:
  // NAME C(10), AGE N(5,1), BORN D, NOTES M: Ann (memo), Bob deleted
  // (memo), Cid (no memo); language driver 57h; with an index on NAME.
  void MakeTable(bool WithMemo = true, bool WithIndex = true) {
    DbfFixture f;
    f.Version = WithMemo ? 0x83 : 0x03;
    f.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 5, 1}, {"BORN", 'D', 8}};
    if (WithMemo) {
      f.Fields.push_back({"NOTES", 'M', 10});
      const auto blocks = WriteDbt(Base() + ".DBT", {MemoBytes({"first", "line two"}), MemoBytes({"gone"})});
      f.Add({"Cid", "7.5", "20010203", ""});
      f.Add({"Ann", "42.0", "19991231", std::to_string(blocks[0])});
      f.Add({"Bob", "123.4", "", std::to_string(blocks[1])}, true);
    } else {
      f.Add({"Cid", "7.5", "20010203"});
      f.Add({"Ann", "42.0", "19991231"});
      f.Add({"Bob", "123.4", ""}, true);
    }
    std::string bytes = f.Bytes();
    bytes[29] = '\x57';
    WriteFileBytes(Base() + ".DBF", bytes);
    if (WithIndex) {
      auto t = Open();
      t->IndexOn(Base("byname"), "NAME");
      t->IndexOn(Base("byage"), "AGE");
    }
  }

  // Opens the table with its indexes attached, as the program has it.
  std::unique_ptr<dBaseFile> OpenIndexed() {
    auto t = Open();
    t->IndexAttachFiles({Base("byname"), Base("byage")});
    return t;
  }

  // Every record as "* NAME=...|AGE=...|NOTES=memo text" (the mark or a
  // blank first), fields trimmed on the right, memo lines joined by "/".
  std::vector<std::string> Dump() {
    auto t = Open();
    std::vector<std::string> rows;
    for (int32_t n = 1; n <= t->RecordCount; ++n) {
      t->RecordGet(n);
      std::string row = t->Deleted ? "*" : " ";
      for (int16_t f = 1; f <= t->FieldCount; ++f) {
        std::string value = TrimRight(t->FieldGetN(f));
        if (t->FieldList[static_cast<std::size_t>(f - 1)].FieldType == 'M') {
          t->SetMemoWidth(252);
          t->MemoGet(value);
          value.clear();
          for (const LineNode* l = t->MemoText.FirstLine; l; l = l->Next) value += (value.empty() ? "" : "/") + l->Text;
        }
        row += (f > 1 ? "|" : " ") + t->FieldNames[static_cast<std::size_t>(f - 1)] + "=" + value;
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The names of the records in the order of the table's master index.
  std::vector<std::string> IndexOrder(dBaseFile& T) {
    std::vector<std::string> names;
    for (T.RecordGet(TopRecord); !T.AtEnd && names.size() < 10; T.RecordGet(NextRecord))
      names.push_back(TrimRight(T.FieldGetN(T.FieldNumberOf("NAME") ? T.FieldNumberOf("NAME") : 1)));
    return names;
  }

  // The outside readers see what our engine sees.
  void ExpectReadersAgree() {
    if (!OutsideReaders::Available()) return;
    const TableView ours = TableView::Engine(Base());
    for (const char* reader : {"dbfread", "dbf"})
      EXPECT_TRUE(ours.Reader(reader, Base() + ".DBF") == ours) << reader << "\n" << ours.Show();
  }

  static StructureField Kept(const TableStructure& S, const std::string& Name) {
    for (const StructureField& f : S)
      if (f.Name == Name) return f;
    return {};
  }
};

const std::vector<std::string> Before = {
    "  NAME=Cid|AGE=  7.5|BORN=20010203|NOTES=",
    "  NAME=Ann|AGE= 42.0|BORN=19991231|NOTES=first/line two",
    "* NAME=Bob|AGE=123.4|BORN=|NOTES=gone",
};

struct Change {
  const char* What;
  std::function<void(TableStructure&)> Edit;
  std::vector<std::string> After;
  std::vector<std::string> Rebuilt, Detached;
};

TEST_F(TableRestructureTest, EveryKindOfChangeCarriesEveryValue) {
  const std::vector<Change> changes = {
      {"a field inserted",
       [](TableStructure& s) { s.insert(s.begin() + 1, {"CITY", 'C', 12, 0, 0}); },
       {"  NAME=Cid|CITY=|AGE=  7.5|BORN=20010203|NOTES=",
        "  NAME=Ann|CITY=|AGE= 42.0|BORN=19991231|NOTES=first/line two", "* NAME=Bob|CITY=|AGE=123.4|BORN=|NOTES=gone"},
       {"byname", "byage"},
       {}},
      {"a field widened",
       [](TableStructure& s) { s[0].Length = 30, s[1].Length = 8; },
       {"  NAME=Cid|AGE=     7.5|BORN=20010203|NOTES=", "  NAME=Ann|AGE=    42.0|BORN=19991231|NOTES=first/line two",
        "* NAME=Bob|AGE=   123.4|BORN=|NOTES=gone"},
       {"byname", "byage"},
       {}},
      {"a field renamed",
       [](TableStructure& s) { s[0].Name = "FULLNAME"; },
       {"  FULLNAME=Cid|AGE=  7.5|BORN=20010203|NOTES=", "  FULLNAME=Ann|AGE= 42.0|BORN=19991231|NOTES=first/line two",
        "* FULLNAME=Bob|AGE=123.4|BORN=|NOTES=gone"},
       {"byage"},
       {"byname (NAME)"}},
      {"a field moved",
       [](TableStructure& s) { std::rotate(s.begin(), s.begin() + 3, s.end()); },
       {"  NOTES=|NAME=Cid|AGE=  7.5|BORN=20010203", "  NOTES=first/line two|NAME=Ann|AGE= 42.0|BORN=19991231",
        "* NOTES=gone|NAME=Bob|AGE=123.4|BORN="},
       {"byname", "byage"},
       {}},
      {"a field removed",
       [](TableStructure& s) { s.erase(s.begin() + 1); },
       {"  NAME=Cid|BORN=20010203|NOTES=", "  NAME=Ann|BORN=19991231|NOTES=first/line two", "* NAME=Bob|BORN=|NOTES=gone"},
       {"byname"},
       {"byage (AGE)"}},
      {"a type changed",
       [](TableStructure& s) { s[1].Type = 'C', s[1].Decimals = 0; },
       {"  NAME=Cid|AGE=7.5|BORN=20010203|NOTES=", "  NAME=Ann|AGE=42.0|BORN=19991231|NOTES=first/line two",
        "* NAME=Bob|AGE=123.4|BORN=|NOTES=gone"},
       {"byname", "byage"},
       {}},
      {"the memo field removed",
       [](TableStructure& s) { s.pop_back(); },
       {"  NAME=Cid|AGE=  7.5|BORN=20010203", "  NAME=Ann|AGE= 42.0|BORN=19991231", "* NAME=Bob|AGE=123.4|BORN="},
       {"byname", "byage"},
       {}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.What);
    for (const char* name : {"people.DBF", "people.DBT", "byname.NDX", "byage.NDX"}) std::filesystem::remove(dir.Path(name));
    MakeTable();
    ASSERT_EQ(Dump(), Before);
    RestructureResult result;
    {
      auto t = OpenIndexed();
      TableStructure s = StructureOf(*t);
      c.Edit(s);
      EXPECT_TRUE(RestructureCheck(*t, s).empty());
      result = TableRestructure(*t, s);
      ASSERT_TRUE(result.Done) << errors.Describe();
      // The table object works on the new table at once, in the order of
      // the first index that still holds.
      EXPECT_EQ(t->FieldCount, static_cast<int16_t>(s.size()));
      const bool byName = c.Rebuilt[0] == "byname";
      const std::vector<std::string> order =
          byName ? std::vector<std::string>{"Ann", "Bob", "Cid"} : std::vector<std::string>{"Cid", "Ann", "Bob"};
      EXPECT_EQ(IndexOrder(*t), order);
    }
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    std::vector<std::string> rebuilt, detached;
    for (const std::string& name : c.Rebuilt) rebuilt.push_back(Base(name));
    for (const std::string& name : c.Detached) detached.push_back(Base(name));
    EXPECT_EQ(result.Rebuilt, rebuilt);
    EXPECT_EQ(result.Detached, detached);
    EXPECT_EQ(Dump(), c.After);
    const std::string dbf = ReadFileBytes(Base() + ".DBF");
    const bool memo = c.After[0].find("NOTES") != std::string::npos;
    EXPECT_EQ(static_cast<uint8_t>(dbf[0]), memo ? 0x83 : 0x03);
    EXPECT_EQ(static_cast<uint8_t>(dbf[29]), 0x57);  // the code page's language driver stays
    EXPECT_EQ(dbf.back(), '\x1A');
    // No work file is left, and a memo file only where there are memos.
    std::vector<std::string> files = {"byage.NDX", "byname.NDX", "people.DBF"};
    if (memo) files.push_back("people.DBT");
    EXPECT_EQ(Entries(), files);
    if (memo) {
      // The memo file holds the live records' memos and the deleted one's,
      // one after another from block 1: Ann's, then Bob's.
      const std::string dbt = ReadFileBytes(Base() + ".DBT");
      EXPECT_EQ(dbt.size(), 3u * 512);
      EXPECT_EQ(static_cast<uint8_t>(dbt[0]), 3);
    }
    ExpectReadersAgree();
  }
}

// An index on an expression of the language is built anew to the new
// structure (its key as wide as the expression now gives), and detached
// when the expression names a field no longer there.
TEST_F(TableRestructureTest, AnExpressionIndexIsRebuiltOrDetached) {
  const std::string expression = "STR(AGE,5,1)+UPPER(NAME)";
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "renamed" : "widened");
    for (const char* name : {"people.DBF", "upper.NDX"}) std::filesystem::remove(dir.Path(name));
    MakeTable(false, false);
    Open()->IndexOn(Base("upper"), expression);
    RestructureResult result;
    {
      auto t = Open();
      t->IndexAttachFile(Base("upper"));
      TableStructure s = StructureOf(*t);
      if (rename) s[0].Name = "FULLNAME";
      else s[0].Length = 20;
      result = TableRestructure(*t, s);
      ASSERT_TRUE(result.Done) << errors.Describe();
    }
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
    if (rename) {
      EXPECT_EQ(result.Detached, std::vector<std::string>{Base("upper") + " (" + expression + ")"});
      continue;
    }
    EXPECT_EQ(result.Rebuilt, std::vector<std::string>{Base("upper")});
    const NdxCheckResult r = NdxCheck(Base("upper") + ".NDX", 3);
    ASSERT_EQ(r.Problems, "");
    EXPECT_EQ(r.KeyLength, 25);
    std::vector<std::string> keys;
    for (const auto& e : r.Entries) keys.push_back(e.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"  7.5CID                 ", " 42.0ANN                 ",
                                              "123.4BOB                 "}));
  }
}

TEST_F(TableRestructureTest, AMemoFieldAddedGivesTheTableAMemoFile) {
  MakeTable(false, false);
  {
    auto t = Open();
    TableStructure s = StructureOf(*t);
    s.push_back({"NOTES", 'M', 10, 0, 0});
    ASSERT_TRUE(TableRestructure(*t, s).Done);
    EXPECT_TRUE(t->HasMemo);
    // The new memo field takes memos at once.
    t->RecordGet(1);
    t->MemoGet(t->FieldGetN(4));
    t->MemoText.NewLine(72)->Text = "a new memo";
    t->FieldPutN(4, t->MemoPut());
    t->RecordPut(1);
  }
  EXPECT_EQ(Dump(), (std::vector<std::string>{"  NAME=Cid|AGE=  7.5|BORN=20010203|NOTES=a new memo",
                                              "  NAME=Ann|AGE= 42.0|BORN=19991231|NOTES=",
                                              "* NAME=Bob|AGE=123.4|BORN=|NOTES="}));
  EXPECT_EQ(static_cast<uint8_t>(ReadFileBytes(Base() + ".DBF")[0]), 0x83);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"people.DBF", "people.DBT"}));
  ExpectReadersAgree();
}

TEST_F(TableRestructureTest, AnEmptyTableIsRebuiltToItsHeaderAndEndMarker) {
  DbfFixture f;
  f.Fields = {{"NAME", 'C', 10}};
  f.Write(Base() + ".DBF");
  {
    auto t = Open();
    TableStructure s = StructureOf(*t);
    s.push_back({"AGE", 'N', 3, 0, 0});
    ASSERT_TRUE(TableRestructure(*t, s).Done);
    EXPECT_EQ(t->RecordCount, 0);
    EXPECT_EQ(t->RecordLength, 14);
  }
  const std::string dbf = ReadFileBytes(Base() + ".DBF");
  ASSERT_EQ(dbf.size(), 32u + 2 * 32 + 1 + 1);
  EXPECT_EQ(dbf[32 + 64], '\x0D');
  EXPECT_EQ(dbf.back(), '\x1A');
  EXPECT_TRUE(Dump().empty());
  ExpectReadersAgree();
}

// One value of one type carried into a field of another.
struct Conversion {
  FieldSpec From;
  std::string Value;  // as stored
  char Type;
  int Length, Decimals;
  std::string Stored;  // the new field's bytes, trimmed on the right
  std::string Loss;    // what the check lists, empty for none
};

TEST_F(TableRestructureTest, ValuesAreConvertedByTheRulesOfATypedValue) {
  const std::vector<Conversion> cases = {
      {{"V", 'C', 10}, "Johnson", 'C', 4, 0, "John", "values cut"},
      {{"V", 'C', 10}, "  lead", 'C', 8, 0, "  lead", ""},
      {{"V", 'C', 10}, "  12.5", 'N', 6, 2, " 12.50", ""},
      {{"V", 'C', 10}, "12,5", 'N', 6, 2, "", "texts that are no number"},
      {{"V", 'C', 10}, "123456", 'N', 4, 0, "", "numbers too wide"},
      {{"V", 'C', 10}, "20240229", 'D', 8, 0, "20240229", ""},
      {{"V", 'C', 10}, "02/29/2024", 'D', 8, 0, "20240229", ""},
      {{"V", 'C', 10}, "02/30/2024", 'D', 8, 0, "", "texts that are no date"},
      {{"V", 'C', 10}, "yes", 'L', 1, 0, "T", ""},
      {{"V", 'C', 10}, "n", 'L', 1, 0, "F", ""},
      {{"V", 'C', 10}, "maybe", 'L', 1, 0, "", "texts that are no logical"},
      {{"V", 'C', 10}, "", 'N', 5, 0, "", ""},
      {{"V", 'N', 6, 2}, " 12.50", 'C', 8, 0, "12.50", ""},
      {{"V", 'N', 6, 2}, " 12.50", 'N', 9, 2, "    12.50", ""},  // the digits as written
      {{"V", 'N', 6, 2}, "  1.26", 'N', 5, 1, "  1.3", "numbers rounded"},
      {{"V", 'N', 6, 2}, "999.99", 'N', 5, 2, "", "numbers too wide"},
      {{"V", 'N', 6, 0}, "  1e3 ", 'N', 6, 1, "1000.0", ""},
      {{"V", 'D', 8}, "19991231", 'C', 8, 0, "19991231", ""},
      {{"V", 'D', 8}, "19991231", 'C', 6, 0, "199912", "values cut"},
      {{"V", 'L', 1}, "T", 'C', 3, 0, "T", ""},
      {{"V", 'D', 8}, "19991231", 'N', 8, 0, "", "values dropped"},
      {{"V", 'L', 1}, "?", 'N', 3, 0, "", "values dropped"},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(std::string(1, c.From.Type) + " \"" + c.Value + "\" to " + c.Type + std::to_string(c.Length));
    DbfFixture f;
    f.Fields = {{"K", 'C', 2}, c.From};
    f.Add({"k", c.Value});
    f.Write(Base() + ".DBF");
    const std::string bytes = ReadFileBytes(Base() + ".DBF");
    auto t = Open();
    TableStructure s = StructureOf(*t);
    s[1].Type = c.Type, s[1].Length = c.Length, s[1].Decimals = c.Decimals;
    const int changes = env.Mutations;
    const std::vector<FitProblem> problems = RestructureCheck(*t, s);
    EXPECT_EQ(env.Mutations, changes);
    EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), bytes);
    if (c.Loss.empty()) {
      EXPECT_TRUE(problems.empty()) << problems[0].What;
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_EQ(problems[0].What, c.Loss);
      EXPECT_EQ(problems[0].Field, 2);
      EXPECT_EQ(problems[0].Count, 1);
      ASSERT_EQ(problems[0].Examples.size(), 1u);
      EXPECT_EQ(problems[0].Examples[0], (FitProblem::Example{1, TrimRight(c.Value), c.Stored}));
    }
    ASSERT_TRUE(TableRestructure(*t, s).Done);
    t->RecordGet(1);
    EXPECT_EQ(TrimRight(t->FieldGetN(2)), c.Stored);
    EXPECT_EQ(TrimRight(t->FieldGetN(1)), "k");
    t.reset();
    std::filesystem::remove(Base() + ".DBF");
    errors.Clear();
  }
}

// In a UTF-8 table every cut ends on a whole character: a narrower field and
// a value put into a field keep "Troms" of "Troms\xC3\xB8", never its first
// byte of the o-slash; the check names a byte that is no UTF-8 character.
TEST_F(TableRestructureTest, CutsInAUtf8TableKeepWholeCharacters) {
  CodePageInUse utf8("UTF-8");
  WriteFileBytes(Base() + ".cpg", "UTF-8\n");
  DbfFixture f;
  f.Fields = {{"TOWN", 'C', 7}, {"K", 'C', 1}};
  f.Add({"Troms\xC3\xB8", "a"});
  f.Add({"Oslo", "b"});
  f.Write(Base() + ".DBF");
  auto t = Open();
  EXPECT_TRUE(TableCheck(*t).empty());
  TableStructure s = StructureOf(*t);
  s[0].Length = 6;
  const std::vector<FitProblem> problems = RestructureCheck(*t, s);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].Examples[0], (FitProblem::Example{1, "Troms\xC3\xB8", "Troms"}));
  ASSERT_TRUE(TableRestructure(*t, s).Done);
  t->RecordGet(1);
  EXPECT_EQ(t->FieldGetN(1), "Troms ");
  EXPECT_TRUE(TableCheck(*t).empty());
  // A value put into the field is cut the same way.
  t->FieldPutN(1, "Bod\xC3\xB8\xC3\xB8x");
  EXPECT_EQ(t->FieldGetN(1), "Bod\xC3\xB8 ");
  t->FieldPutN(1, "\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(t->FieldGetN(1), "\xE2\x82\xAC\xE2\x82\xAC");
  t.reset();

  // A cut character left by another program is named by the check.
  f.Fields[0].Length = 6;
  f.Records.clear();
  f.Add({"Troms\xC3", "a"});
  f.Write(Base() + ".DBF");
  t = Open();
  EXPECT_EQ(TableCheck(*t), std::vector<std::string>{"record 1 field TOWN: byte C3h at 6 is no UTF-8 character"});
  t.reset();
  std::filesystem::remove(Base() + ".cpg");
  t = Open();
  EXPECT_TRUE(TableCheck(*t).empty());  // in CP437 every byte is a character
}

TEST_F(TableRestructureTest, TheCheckCountsEachLossAndShowsTheFirstExamples) {
  DbfFixture f;
  f.Fields = {{"NAME", 'C', 10}, {"CODE", 'C', 6}};
  for (int i = 1; i <= 6; ++i) f.Add({"Name" + std::to_string(i) + "longer", i % 2 ? "x" + std::to_string(i) : "12"});
  f.Write(Base() + ".DBF");
  auto t = Open();
  TableStructure s = StructureOf(*t);
  s[0].Length = 6;
  s[1].Type = 'N', s[1].Length = 4;
  EXPECT_FALSE(RestructureLossless(*t, s));
  const std::vector<FitProblem> problems = RestructureCheck(*t, s);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].Field, 1);
  EXPECT_EQ(problems[0].What, "values cut");
  EXPECT_EQ(problems[0].Count, 6);
  EXPECT_EQ(problems[0].Examples, (std::vector<FitProblem::Example>{
                                      {1, "Name1longe", "Name1l"}, {2, "Name2longe", "Name2l"}, {3, "Name3longe", "Name3l"}}));
  EXPECT_EQ(problems[1].Field, 2);
  EXPECT_EQ(problems[1].What, "texts that are no number");
  EXPECT_EQ(problems[1].Count, 3);
  EXPECT_EQ(problems[1].Examples[2], (FitProblem::Example{5, "x5", ""}));
  // Widening only, or a new field, cannot lose anything: no pass is needed.
  TableStructure wider = StructureOf(*t);
  wider[0].Length = 20;
  wider.push_back({"MORE", 'L', 1, 0, 0});
  EXPECT_TRUE(RestructureLossless(*t, wider));
}

TEST_F(TableRestructureTest, MemoFieldsThatLeadToNoMemoAndDroppedMemosAreListed) {
  // One memo shared by two records, one field past the memo file, one "abc".
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  const auto blocks = WriteDbt(Base() + ".DBT", {MemoBytes({"shared memo", "line two"})});
  f.Add({"Ann", std::to_string(blocks[0])});
  f.Add({"Bob", std::to_string(blocks[0])});
  f.Add({"Cid", "99"});
  f.Add({"Dee", "abc"});
  f.Add({"Eve", ""});
  f.Write(Base() + ".DBF");
  auto t = Open();
  // Memos carried as they are: the fields that lead nowhere are listed
  // (they become blank), though nothing else could be lost.
  TableStructure wider = StructureOf(*t);
  wider[0].Length = 12;
  const std::vector<FitProblem> carried = RestructureCheck(*t, wider);
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0].Field, 2);
  EXPECT_EQ(carried[0].What, "pointers that lead to no memo");
  EXPECT_EQ(carried[0].Examples, (std::vector<FitProblem::Example>{{3, "99", ""}, {4, "abc", ""}}));
  // A memo dropped by a change of type is shown by its text.
  TableStructure text = StructureOf(*t);
  text[1].Type = 'C';
  const std::vector<FitProblem> dropped = RestructureCheck(*t, text);
  ASSERT_FALSE(dropped.empty());
  EXPECT_EQ(dropped[0].What, "values dropped");
  ASSERT_GE(dropped[0].Examples.size(), 2u);
  EXPECT_EQ(dropped[0].Examples[0], (FitProblem::Example{1, "shared memo  line two", ""}));
}

TEST_F(TableRestructureTest, TheStructureIsCheckedAgainstTheFormatsLimits) {
  const std::vector<std::pair<TableStructure, std::string>> cases = {
      {{}, "a table needs at least one field"},
      {{{"A", 'C', 255, 0, 0}}, "A: C width 255 is not from 1 to 254"},
      {{{"A", 'N', 20, 0, 0}}, "A: N width 20 is more than 19"},
      {{{"A", 'N', 5, 4, 0}}, "A: N(5,4) leaves no room for a digit and the point (decimals at most the width less 2)"},
      {{{"A", 'C', 5, 0, 0}, {"a", 'N', 5, 0, 0}}, "a: two fields of that name"},
      {{{"1A", 'C', 5, 0, 0}}, "1A: a name begins with a letter"},
      {{{"", 'C', 5, 0, 0}}, "field 1: no name"},
      {{{"A", 'C', 5, 0, 0}, {"B", 'D', 8, 0, 0}, {"C", 'M', 10, 0, 0}}, ""},
  };
  for (const auto& [structure, problem] : cases) EXPECT_EQ(StructureProblem(structure), problem);
  // Names another writer gave, kept as they are, pass; a name typed anew
  // follows the rules, and no two are alike.
  const TableStructure theirs = {{"Stra\xDF" "e", 'C', 20, 0, 1}, {"ZIP-CODE", 'N', 5, 0, 2}};
  TableStructure changed = theirs;
  changed[1].Length = 25;
  EXPECT_EQ(StructureProblem(theirs, theirs), "");
  const TableStructure wide = {{"NOTE", 'C', 255, 0, 1}, {"RATE", 'N', 12, 11, 2}};
  EXPECT_EQ(StructureProblem(wide, wide), "");  // kept as they are, however they were written
  EXPECT_EQ(StructureProblem(changed, theirs), "ZIP-CODE: N width 25 is more than 19");
  changed = theirs;
  changed.push_back({"zip-code", 'C', 5, 0, 0});
  EXPECT_EQ(StructureProblem(changed, theirs), "zip-code: two fields of that name");
  changed.back().Name = "NEW-ONE";
  EXPECT_EQ(StructureProblem(changed, theirs), "NEW-ONE: a name has only letters, digits and \"_\"");
}

// Every change to the files a rebuild makes, interrupted in turn: what the
// next open finds is the old table or the new one, whole, and no work file.
TEST_F(TableRestructureTest, ACrashAtAnyWriteLeavesTheOldTableOrTheNew) {
  struct Case {
    const char* What;
    bool Memo;
    std::function<void(TableStructure&)> Edit;
  };
  const std::vector<Case> cases = {
      {"memos kept, a field widened", true, [](TableStructure& s) { s[1].Length = 7; }},
      {"the memo field removed", true, [](TableStructure& s) { s.pop_back(); }},
      {"a memo field added", false, [](TableStructure& s) { s.push_back({"NOTES", 'M', 10, 0, 0}); }},
      {"no memos, a field inserted", false, [](TableStructure& s) { s.insert(s.begin(), {"ID", 'N', 4, 0, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const auto make = [&] {
      for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) std::filesystem::remove(e.path());
      MakeTable(c.Memo, false);
    };
    const auto run = [&] {
      auto t = Open();
      TableStructure s = StructureOf(*t);
      c.Edit(s);
      TableRestructure(*t, s);
    };
    make();
    const std::vector<std::string> before = Dump();
    const std::vector<std::string> filesBefore = Entries();
    const int changes = CountChanges(run);
    const std::vector<std::string> after = Dump();
    const std::vector<std::string> filesAfter = Entries();
    ASSERT_NE(before, after);
    ASSERT_GE(changes, 4);  // create, header, records, rename; with memo files more
    const auto remake = [&] {
      make();
      errors.Clear();
    };
    InterruptEachChange(changes, remake, run, [&](int k, bool crash) {
      if (!crash) {
        EXPECT_FALSE(errors.Errors.empty()) << "failure of change " << k;
      }
      errors.Clear();
      const std::vector<std::string> left = Dump();
      EXPECT_TRUE(left == before || left == after) << (crash ? "crash at change " : "failure of change ") << k << " of " << changes;
      // The files of the state found, and no work file; beside a table
      // without memos a memo file nobody reads may stay.
      const std::vector<std::string>& expected = left == before ? filesBefore : filesAfter;
      std::vector<std::string> files = Entries();
      if (files != expected) files.erase(std::remove(files.begin(), files.end(), "people.DBT"), files.end());
      EXPECT_EQ(files, expected) << (crash ? "crash at change " : "failure of change ") << k << " of " << changes;
      if (OutsideReaders::Available() && k % 3 == 0) ExpectReadersAgree();
    });
  }
}

}  // namespace
