// Numbers typed in the record form and the grid: stored digit for digit,
// rounded half away from zero; a refused text starts the entry again from
// the value held, and that value, left as it is, keeps its bytes.
#include "BrowseFixture.h"

namespace {

struct NumberCase {
  std::string What;
  FieldSpec Field;
  std::string Held;    // the field's bytes before
  std::string Keys;    // typed into the field, ending its entry
  std::string Stored;  // the field's bytes after
  int Beeps;
};

const FieldSpec N82{"AMOUNT", 'N', 8, 2}, N30{"AMOUNT", 'N', 3, 0}, N200{"AMOUNT", 'N', 20, 0},
    N194{"AMOUNT", 'N', 19, 4}, N1512{"AMOUNT", 'N', 15, 12}, N40{"AMOUNT", 'N', 4, 0};

const std::vector<NumberCase> Cases = {
    {"20 digits", N200, "", "12345678901234567890", "12345678901234567890", 0},
    {"19 digits, 4 decimals", N194, "", "12345678901234.5678", "12345678901234.5678", 0},
    {"negative, 17 digits", N194, "", "-1234567890123.56{Enter}", "-1234567890123.5600", 0},
    {"15 significant digits", N1512, "", "0.1234567890125", " 0.123456789013", 0},
    {"a tie, two decimals", N82, "", "0.125{Enter}", "    0.13", 0},
    {"a tie, two decimals, negative", N82, "", "-0.125{Enter}", "   -0.13", 0},
    {"1.005", N82, "", "1.005{Enter}", "    1.01", 0},
    {"a tie, no decimals", N30, "", "2.5", "  3", 0},
    {"a tie, no decimals, negative", N40, "", "-2.5", "  -3", 0},
    {"a tie, twelve decimals", N1512, "", "0.0000000000005", " 0.000000000001", 0},
    {"too wide over a held value, then Enter", N82, "   12.50", "123456.7{Enter}", "   12.50", 1},
    {"no number over a held value, then F10", N82, "   12.50", "12,5{Enter}{F10}", "   12.50", 1},
    {"refused over a value in another program's form: its bytes stay", N82, "1.25E1", "abc{Enter}{Enter}",
     "1.25E1  ", 1},
    {"refused, then a number typed", N82, "   12.50", "1e{Enter}7{Enter}", "    7.00", 1},
    {"refused over a blank field: from the formatted zero, kept blank", N82, "", "12,5{Enter}{Enter}", "        ", 1},
};

// A tie at each decimal count from 0 to 8, both signs: 1.225 to two
// decimals is 1.23, -1.225 is -1.23.
std::vector<NumberCase> Ties() {
  std::vector<NumberCase> ties;
  for (uint8_t d = 0; d <= 8; ++d)
    for (const std::string sign : {"", "-"}) {
      const std::string typed = sign + "1." + std::string(d, '2') + "5";
      std::string fixed = sign + (d == 0 ? "2" : "1." + std::string(d - 1, '2') + "3");
      ties.push_back({"a tie at " + std::to_string(d) + " decimals: " + typed, {"AMOUNT", 'N', 15, d}, "",
                      typed + "{Enter}", std::string(15 - fixed.size(), ' ') + fixed, 0});
    }
  return ties;
}

class NumberEntryTest : public BrowseTest {
 protected:
  void MakeWith(const NumberCase& C) {
    DbfFixture f;
    f.Fields = {C.Field, {"NAME", 'C', 5}};
    // The held bytes exactly as given, padded with blanks.
    std::string record = std::string(" ") + C.Held;
    record.resize(1 + C.Field.Length, ' ');
    f.Records.push_back(record + "x    ");
    f.Write(dir.Path("T.DBF"));
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    table->TableOpen();
    DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, window);
    OpenWindow(window);
  }
  // In the grid F10 only ends the entry; ESC then leaves the grid and the form.
  void Run(const char* Prefix, bool Grid) {
    std::vector<NumberCase> cases = Cases;
    for (const NumberCase& tie : Ties()) cases.push_back(tie);
    for (const NumberCase& c : cases) {
      machine->Tones.clear();
      MakeWith(c);
      const std::string typed = std::string(Prefix) + c.Keys;
      keys.Then(Grid || typed.find("{F10}") == std::string::npos ? typed + "{Esc}" : typed);
      table->RecordGet(1);
      table->RecordEdit();
      EXPECT_EQ(table->FieldGetN(1), c.Stored) << Prefix << c.What;
      EXPECT_EQ(Beeps(), c.Beeps) << Prefix << c.What;
      table->TableClose();
      table.reset();
    }
  }
};

TEST_F(NumberEntryTest, TypedInTheForm) { Run("", false); }
TEST_F(NumberEntryTest, TypedInTheGrid) { Run("{F2}{Enter}", true); }

}  // namespace
