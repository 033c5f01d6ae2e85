// Indexes whose keys are expressions with functions, as other programs make
// them: laid out page by page here, with keys this test computes itself,
// then attached, walked, edited and compared with a fresh build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "IndexTestTable.h"
#include "support/CodePageInUse.h"
#include "support/NdxImage.h"
#include "table/KeyExpression.h"
#include "table/TableCheck.h"
#include "util/Bytes.h"

namespace {

struct Row {
  std::string Name, City, Born, Salary;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    const char* names[] = {"anna", "Bo", "carl", "Dag", "eva", "Finn", "gro", "Hans", "ida", "Jon", "kari", "Lars"};
    const char* cities[] = {"Oslo", "bergen", "Tromso", "stavanger", "Bodo"};
    std::vector<Row> v;
    for (int i = 0; i < 47; ++i) {
      Row r;
      r.Name = std::string(names[(i * 7) % 12]) + (i % 3 == 0 ? " x" : "");
      r.City = cities[(i * 3) % 5];
      r.Born = i % 9 == 4 ? "" : std::to_string(1850 + (i * 37) % 170) + "0" + std::to_string(1 + i % 9) + "1" + std::to_string(i % 10);
      r.Salary = std::to_string((i * 731) % 5000 - 2500) + "." + std::to_string(i % 10) + "5";
      v.push_back(r);
    }
    return v;
  }();
  return rows;
}

std::string Padded(std::string S, std::size_t Width) {
  S.resize(Width, ' ');
  return S;
}
std::string Upper(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}
std::string Str(double V, int Width, int Decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", Width, Decimals, V);
  return text;
}
std::string Double(double V) {
  std::string key(8, '\0');
  PutLEDouble(reinterpret_cast<uint8_t*>(key.data()), V);
  return key;
}

// One expression and how this test computes its key from a row.
struct KeyCase {
  const char* Expression;
  int16_t KeyLength;
  int16_t KeyType;
  std::string (*Key)(const Row&);
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Expression; }

const KeyCase Cases[] = {
    {"UPPER(NAME)", 10, 0, [](const Row& r) { return Upper(Padded(r.Name, 10)); }},
    {"DTOS(BORN)+NAME", 18, 0, [](const Row& r) { return Padded(r.Born, 8) + Padded(r.Name, 10); }},
    {"STR(SALARY,8,2)+UPPER(CITY)", 16, 0,
     [](const Row& r) { return Str(std::stod(r.Salary), 8, 2) + Upper(Padded(r.City, 8)); }},
    {"SUBSTR(NAME,2,3)+LEFT(CITY,2)", 5, 0, [](const Row& r) { return Padded(r.Name, 10).substr(1, 3) + r.City.substr(0, 2); }},
    {"SALARY*2", 8, 1, [](const Row& r) { return Double(std::stod(r.Salary) * 2); }},
};

class FunctionKeys : public IndexTableTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  void SetUp() override {
    std::vector<std::vector<std::string>> rows;
    for (const Row& r : Rows()) rows.push_back({r.Name, r.City, r.Born, r.Salary, "T"});
    MakeTable(rows);
  }
  // The keys of every row with their records, in key order (equal keys by
  // record), bytes compared unsigned, numbers as numbers.
  static std::vector<std::pair<std::string, int32_t>> Sorted(const KeyCase& C) {
    std::vector<std::pair<std::string, int32_t>> keys;
    for (std::size_t i = 0; i < Rows().size(); ++i) keys.emplace_back(C.Key(Rows()[i]), static_cast<int32_t>(i + 1));
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& A, const auto& B) {
      if (C.KeyType != 0) return NdxKeyValue(A.first) < NdxKeyValue(B.first);
      return std::memcmp(A.first.data(), B.first.data(), A.first.size()) < 0;
    });
    return keys;
  }
  // The index as another program would write it: leaves of five keys, one
  // branch over them whose separators are each leaf's greatest key.
  void WriteForeign(const KeyCase& C, const std::string& Name) {
    NdxImage image;
    image.KeyLength = C.KeyLength;
    image.KeyType = C.KeyType;
    image.EntrySize = static_cast<int16_t>((8 + C.KeyLength + 3) / 4 * 4);
    image.KeysPerPage = static_cast<int16_t>(508 / image.EntrySize);
    image.Expression = C.Expression;
    const auto keys = Sorted(C);
    std::vector<int32_t> leaves;
    std::vector<std::string> separators;
    for (std::size_t from = 0; from < keys.size(); from += 5) {
      const std::vector<std::pair<std::string, int32_t>> part(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                                              keys.begin() + static_cast<std::ptrdiff_t>(std::min(from + 5, keys.size())));
      leaves.push_back(image.Leaf(part));
      if (from + 5 < keys.size()) separators.push_back(part.back().first);
    }
    image.RootPage = image.Branch(leaves, separators);
    image.Save(Base(Name) + ".NDX");
  }
};

TEST_P(FunctionKeys, ForeignIndexOrdersTheTableAndStaysCurrent) {
  const KeyCase& c = GetParam();
  WriteForeign(c, "f");
  ASSERT_EQ(Check("f").Problems, "");
  errors.Clear();
  t->IndexAttachFile(Base("f"));
  ASSERT_TRUE(errors.Errors.empty()) << errors.Describe();
  ASSERT_TRUE(t->IndexActive);

  // The table's order is the keys' order.
  std::vector<int32_t> expected;
  for (const auto& k : Sorted(c)) expected.push_back(k.second);
  EXPECT_EQ(Navigation(), expected);

  // Writes through the index: a changed record, an appended one.
  t->RecordGet(5);
  t->FieldPutN(1, "Zed");
  t->FieldPutN(4, "-99.95");
  t->RecordPut(5);
  t->RecordBlank();
  t->FieldPutN(1, "aaron");
  t->FieldPutN(2, "Alta");
  t->FieldPutN(3, "18700704");
  t->FieldPutN(4, "12.5");
  t->RecordAppend();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  const NdxCheckResult kept = Check("f");
  ASSERT_EQ(kept.Problems, "");
  // The check of --check recomputes every key and finds them right.
  t->IndexCloseAll();
  EXPECT_EQ(IndexCheck(*t, Base("f")), std::vector<std::string>{});

  // A fresh build gives the same entries.
  t->IndexOn(Base("fresh"), c.Expression);
  const NdxCheckResult fresh = Check("fresh");
  ASSERT_EQ(fresh.Problems, "");
  EXPECT_EQ(fresh.KeyLength, c.KeyLength);
  EXPECT_EQ(fresh.KeyType, c.KeyType);
  ASSERT_EQ(kept.Entries.size(), fresh.Entries.size());
  for (std::size_t i = 0; i < fresh.Entries.size(); ++i) {
    EXPECT_EQ(kept.Entries[i].Record, fresh.Entries[i].Record) << i;
    EXPECT_EQ(kept.Entries[i].Key, fresh.Entries[i].Key) << i;
  }
  t->TableClose();
}

INSTANTIATE_TEST_SUITE_P(Expressions, FunctionKeys, ::testing::ValuesIn(Cases));

// The check computes each key with the expression: keys written without
// the UPPER its expression names are found out.
TEST_F(FunctionKeys, CheckFindsKeysTheExpressionDoesNotGive) {
  KeyCase wrong = Cases[0];
  wrong.Key = [](const Row& r) { return Padded(r.Name, 10); };
  WriteForeign(wrong, "w");
  ASSERT_EQ(Check("w").Problems, "");
  const std::vector<std::string> found = IndexCheck(*t, Base("w"));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0], "record 1: the key in the index is not the record's");
  t->TableClose();
}

// Numeric fields joined by "+" in a numeric index another program made:
// ordered by their sum and kept so, and the check agrees.
TEST_F(FunctionKeys, ForeignNumericIndexOnAJoinOfNumbersIsTheirSum) {
  const KeyCase sum{"SALARY+SALARY", 8, 1, [](const Row& r) { return Double(std::stod(r.Salary) * 2); }};
  WriteForeign(sum, "sum");
  t->IndexAttachFile(Base("sum"));
  ASSERT_TRUE(t->IndexActive) << errors.Describe();
  std::vector<int32_t> expected;
  for (const auto& k : Sorted(sum)) expected.push_back(k.second);
  EXPECT_EQ(Navigation(), expected);
  t->RecordGet(3);
  t->FieldPutN(4, "-3000.00");
  t->RecordPut(3);
  EXPECT_EQ(Navigation().front(), 3);
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  const NdxCheckResult r = Check("sum");
  ASSERT_EQ(r.Problems, "");
  EXPECT_EQ(NdxKeyValue(r.Entries.front().Key), -6000.0);
  t->IndexCloseAll();
  EXPECT_EQ(IndexCheck(*t, Base("sum")), std::vector<std::string>{});
  t->TableClose();
}

// Keys with the deletion mark and the record number follow F9's writes and
// an append as a fresh build has them.
TEST_F(FunctionKeys, DeletedAndRecnoKeysFollowTheWrites) {
  const char* expression = "IIF(DELETED(),\"D\",\" \")+STR(RECNO(),3)+UPPER(NAME)";
  t->IndexOn(Base("mark"), expression);
  t->RecordGet(2);
  t->DeleteToggle();
  t->RecordGet(7);
  t->DeleteToggle();
  t->DeleteToggle();
  t->RecordBlank();
  t->FieldPutN(1, "new");
  t->RecordAppend();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  const NdxCheckResult kept = Check("mark");
  ASSERT_EQ(kept.Problems, "");
  ASSERT_EQ(kept.Entries.size(), Rows().size() + 1);
  EXPECT_EQ(kept.Entries.back().Key, "D  2" + Upper(Padded(Rows()[1].Name, 10)));
  EXPECT_EQ(kept.Entries[kept.Entries.size() - 2].Key, "  48NEW       ");
  t->IndexOn(Base("fresh"), expression);
  const NdxCheckResult fresh = Check("fresh");
  ASSERT_EQ(fresh.Entries.size(), kept.Entries.size());
  for (std::size_t i = 0; i < fresh.Entries.size(); ++i) {
    EXPECT_EQ(kept.Entries[i].Key, fresh.Entries[i].Key) << i;
    EXPECT_EQ(kept.Entries[i].Record, fresh.Entries[i].Record) << i;
  }
  t->TableClose();
}

// An index whose expression names a field the table lacks is refused when
// it is attached, and says which.
TEST_F(IndexTableTest, IndexOnAFieldTheTableLacksIsRefusedAtAttach) {
  MakeTable({{"Ann", "Oslo", "19910101", "1", "T"}});
  for (const char* expression : {"CODE", "UPPER(CODE)+NAME"}) {
    NdxImage image;
    image.Expression = expression;
    image.Leaf({{"Ann", 1}});
    image.Save(Base("code") + ".NDX");
    errors.Clear();
    t->IndexAttachFile(Base("code"));
    ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
    EXPECT_EQ(errors.Errors[0].Code, 601);
    const std::string& text = errors.Errors[0].Text;
    EXPECT_NE(text.find("code.NDX: column "), std::string::npos) << text;
    EXPECT_NE(text.find(": CODE is no field of the table"), std::string::npos) << text;
    EXPECT_FALSE(t->IndexActive);
    EXPECT_EQ(t->IndexList[0], nullptr);
    // --check says the same of it.
    const std::vector<std::string> found = IndexCheck(*t, Base("code"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "expression \"" + std::string(expression) + "\" is not a key of this table: " + text.substr(text.find("column ")));
  }
  t->TableClose();
}

// A key whose width depends on the record takes the first record's, and
// every later key is cut or filled to it.
TEST_F(IndexTableTest, KeyWidthOfTrimIsTheFirstRecords) {
  MakeTable({{"Ann", "Oslo", "", "1", "T"}, {"Bartholome", "Oslo", "", "2", "T"}, {"Al", "Oslo", "", "3", "T"}});
  char type = ' ';
  EXPECT_EQ(KeyShape(*t, "TRIM(NAME)+\"|\"", type), 4);
  t->IndexOn(Base("trim"), "TRIM(NAME)+\"|\"");
  const NdxCheckResult r = Check("trim");
  ASSERT_EQ(r.Problems, "");
  EXPECT_EQ(r.KeyLength, 4);
  std::vector<std::string> keys;
  for (const auto& e : r.Entries) keys.push_back(e.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Al| ", "Ann|", "Bart"}));
  t->TableClose();
}

// UPPER and LOWER: a-z only on a dBase III table whatever the code page;
// the page's letters on a later dialect's table: the page in use, or the one
// its language driver byte names when none was chosen (as without a terminal).
TEST_F(IndexTableTest, UpperChangesTheLettersTheDialectKnows) {
  struct Case {
    bool Later;     // a language driver byte for CP850: written by FoxPro or dBase IV
    bool PageInUse; // CP850 chosen for the table
  };
  for (const Case& c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    std::unique_ptr<CodePageInUse> page;
    if (c.PageInUse) page = std::make_unique<CodePageInUse>("CP850");
    DbfFixture f;
    f.Fields = {{"NAME", 'C', 6}};
    f.Add({"\x82t\x82x"});  // e acute, t, e acute, x in CP850
    std::string bytes = f.Bytes();
    if (c.Later) bytes[29] = 0x02;
    {
      FILE* out = std::fopen((Base("cp") + ".DBF").c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    ProgressTable table(Base("cp"));
    table.TableOpen();
    table.RecordGet(1);
    char type = ' ';
    EXPECT_EQ(table.KeyEvaluate("UPPER(NAME)", type), c.Later ? "\x90T\x90X  " : "\x82T\x82X  ") << c.Later << c.PageInUse;
    EXPECT_EQ(table.KeyEvaluate("LOWER(UPPER(NAME))", type), "\x82t\x82x  ") << c.Later << c.PageInUse;
    table.TableClose();
  }
}

}  // namespace
