// A Visual FoxPro table's values exported and imported back into an empty
// copy: I, Y, T, B, V, N, F, D, L and C fields, some of which may be null,
// come back byte for byte with their null and varying bits (JSON Lines
// keeps every null; CSV those of I, Y and B, whose empty value is none).
// And the values --import reads into those types, and those it refuses.
#include <cstring>
#include <string>
#include <vector>

#include "app/DataCommands.h"
#include "app/DataValues.h"
#include "support/TableTestBase.h"
#include "support/VfpFixture.h"
#include "util/Bytes.h"

namespace {

// _NullFlags: NAME's null bit 0, NV's 1, VC's varying bit 2 and null bit 3.
const std::vector<VfpField> Fields = {
    {"NAME", 'C', 10, 0, 0x02}, {"NUM", 'I', 4, 0, 0},   {"CUR", 'Y', 8, 4, 0},  {"TS", 'T', 8, 0, 0},
    {"DD", 'B', 8, 0, 0},       {"DH", 'B', 8, 2, 0},    {"NV", 'I', 4, 0, 0x02}, {"VC", 'V', 10, 0, 0x02},
    {"QTY", 'N', 8, 2, 0},      {"RATE", 'F', 8, 2, 0},  {"DT", 'D', 8, 0, 0},   {"LG", 'L', 1, 0, 0},
    {"_NullFlags", '0', 1, 0, 0x05}};

std::string Double(double V) {
  uint64_t bits;
  std::memcpy(&bits, &V, sizeof bits);
  return LittleEndian(bits, 8);
}

std::string DateTime(int32_t Day, int32_t Milliseconds) {
  return LittleEndian(static_cast<uint32_t>(Day), 4) + LittleEndian(static_cast<uint32_t>(Milliseconds), 4);
}

// Records as the program's own Append and the form leave them.
std::vector<std::string> Records() {
  const std::string zero4(4, '\0'), zero8(8, '\0');
  return {
      std::string(" ") + "Ann       " + LittleEndian(5, 4) + LittleEndian(125000, 8) +
          DateTime(2460374, (5 * 3600 + 6 * 60 + 7) * 1000) + Double(-1e100) + Double(2.5) + LittleEndian(42, 4) +
          "ab" + std::string(7, '\0') + "\x02" + "   12.50" + "    1.25" + "20200102" + "T" + "\x04",
      std::string(" ") + "          " + LittleEndian(static_cast<uint32_t>(-7), 4) + zero8 + zero8 + Double(0.1) +
          Double(0) + zero4 + "          " + "        " + "        " + "        " + " " + "\x0B",
      std::string(" ") + "Cid       " + LittleEndian(0x80000000u, 4) + LittleEndian(static_cast<uint64_t>(-30001), 8) +
          DateTime(2451544, 86399000) + Double(0) + Double(-0.25) + LittleEndian(0, 4) + "abcdefghij" + "  -12.00" +
          "    0.00" + "19991231" + "F" + std::string(1, '\0'),
  };
}

class ImportVisualFoxProTest : public TableTestBase {
 protected:
  int Run(DataCommand::Kind What, const std::string& File, const std::string& Table, std::string& Err) {
    DataCommand c;
    c.What = What;
    c.File = dir.Path(File);
    c.Table = Base(Table);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunDataCommand(c);
    testing::internal::GetCapturedStdout();
    Err = testing::internal::GetCapturedStderr();
    return code;
  }
  // The records of Table's file, each its bytes.
  std::vector<std::string> RecordsOf(const std::string& Table) {
    const std::string bytes = ReadFileBytes(dir.Path(Table + ".DBF"));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t header = GetLE16(p + 8), length = GetLE16(p + 10), count = GetLE32(p + 4);
    std::vector<std::string> records;
    for (std::size_t r = 0; r < count; ++r) records.push_back(bytes.substr(header + r * length, length));
    return records;
  }
};

TEST_F(ImportVisualFoxProTest, ExportedValuesComeBackByteForByte) {
  WriteFileBytes(dir.Path("vfp.DBF"), VfpTableBytes(Fields, Records()));
  for (const char* file : {"out.jsonl", "out.csv"}) {
    SCOPED_TRACE(file);
    std::string err;
    ASSERT_EQ(Run(DataCommand::Kind::Export, file, "vfp", err), 0) << err;
    WriteFileBytes(dir.Path("copy.DBF"), VfpTableBytes(Fields, {}));
    ASSERT_EQ(Run(DataCommand::Kind::Import, file, "copy", err), 0) << err;
    std::vector<std::string> want = Records();
    // CSV has no null of its own: an empty C or V is blank, not null.
    if (std::string(file) == "out.csv") want[1].back() = '\x02';
    EXPECT_EQ(RecordsOf("copy"), want);
  }
}

TEST_F(ImportVisualFoxProTest, ValuesOfTheBinaryTypes) {
  const CodePage page;
  const struct {
    InField field;
    const char* value;
    std::string stored;  // empty: refused with the problem
    const char* problem;
  } cases[] = {
      {{'I', 4, 0, true}, "-12", LittleEndian(static_cast<uint32_t>(-12), 4), ""},
      {{'I', 4, 0, true}, "2147483647", LittleEndian(0x7FFFFFFF, 4), ""},
      {{'I', 4, 0, true}, "", std::string(4, '\0'), ""},
      {{'I', 4, 0, true}, "2147483648", "", "\"2147483648\" is not an integer of type I (-2147483648 to 2147483647)"},
      {{'I', 4, 0, true}, "1.5", "", "\"1.5\" is not an integer of type I (-2147483648 to 2147483647)"},
      {{'Y', 8, 4, true}, "12.3400", LittleEndian(123400, 8), ""},
      {{'Y', 8, 4, true}, "-3", LittleEndian(static_cast<uint64_t>(-30000), 8), ""},
      {{'Y', 8, 4, true}, "1.23456", "", "\"1.23456\" is not a currency value (a number of at most four decimals)"},
      {{'T', 8, 0, true}, "20240304050607", DateTime(2460374, 18367000), ""},
      {{'T', 8, 0, true}, "2024-03-04T05:06:07", DateTime(2460374, 18367000), ""},
      {{'T', 8, 0, true}, "2024-03-04 05:06:07", DateTime(2460374, 18367000), ""},
      {{'T', 8, 0, true}, "", std::string(8, '\0'), ""},
      {{'T', 8, 0, true}, "20240230050607", "",
       "\"20240230050607\" is not a date and time (YYYYMMDDHHMMSS or YYYY-MM-DDTHH:MM:SS)"},
      {{'T', 8, 0, true}, "2024-03-04", "",
       "\"2024-03-04\" is not a date and time (YYYYMMDDHHMMSS or YYYY-MM-DDTHH:MM:SS)"},
      {{'B', 8, 2, true}, "2.5", Double(2.5), ""},
      {{'B', 8, 0, true}, "-1e+100", Double(-1e100), ""},
      {{'B', 8, 0, true}, "x", "", "\"x\" is not a number"},
      {{'V', 5, 0, true, -1, 2}, "ab", std::string("ab\0\0\x02", 5), ""},
      {{'V', 5, 0, true, -1, 2}, "abcde", "abcde", ""},
      {{'V', 5, 0, true, -1, 2}, "", "     ", ""},
      {{'V', 5, 0, true, -1, -1}, "ab", "ab   ", ""},
      {{'V', 5, 0, true, -1, 2}, "abcdef", "", "too long: 6 characters for V(5)"},
      // Outside a Visual FoxPro table these types hold no text.
      {{'I', 4, 0}, "12", "", "a field of type I is not filled from text"},
      {{'V', 5, 0}, "ab", "", "a field of type V is not filled from text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.field.Type) + " " + c.value);
    std::string stored, problem;
    const bool ok = ImportValue(c.field, c.value, page, stored, problem);
    EXPECT_EQ(ok, !c.stored.empty()) << problem;
    if (ok) EXPECT_EQ(stored, c.stored);
    else EXPECT_EQ(problem, c.problem);
  }
  // Null: JSON's null where the field may be null, and an empty I, Y or B.
  const InField nullable{'I', 4, 0, true, 0, -1}, text{'C', 4, 0, true, 0, -1}, plain{'I', 4, 0, true};
  EXPECT_TRUE(ImportIsNull(nullable, "", true));
  EXPECT_TRUE(ImportIsNull(nullable, "", false));
  EXPECT_FALSE(ImportIsNull(nullable, "0", false));
  EXPECT_TRUE(ImportIsNull(text, "", true));
  EXPECT_FALSE(ImportIsNull(text, "", false));
  EXPECT_FALSE(ImportIsNull(plain, "", true));
}

}  // namespace
