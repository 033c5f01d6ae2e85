// Select and Print on tables in other code pages: the search text is typed
// and compared in the table's page, the list shows the page's characters, and
// the listing is written in the locale's character set.
#include <cstdlib>
#include <optional>

#include "AppSession.h"
#include "app/MatchList.h"
#include "platform/CodePage.h"
#include "platform/Cp437.h"
#include "platform/Printer.h"
#include "support/EnvSetting.h"

namespace {

const std::string CRLF = "\r\n";

// The characters the screen shows from (X, Y) on, as UTF-8, blanks at the end dropped.
std::string Shown(int X, int Y, int Count) {
  std::string s;
  for (int x = X; x < X + Count; ++x) AppendUtf8(s, TheScreen().Glyph(x, Y));
  return TrimRight(s);
}

class CodePageCommandsTest : public PrintingSessionTest {
 protected:
  // NAME C(10) with the names (bytes of the page), the language driver byte,
  // and a .cpg file when Cpg is given.
  void MakeNames(const std::vector<std::string>& Names, uint8_t Driver, const char* Cpg = nullptr) {
    DbfFixture fixture;
    fixture.Fields = {{"NAME", 'C', 10}};
    for (const std::string& n : Names) fixture.Add({n});
    std::string bytes = fixture.Bytes();
    bytes[29] = static_cast<char>(Driver);
    WriteFileBytes(dir.Path("T.DBF"), bytes);
    if (Cpg) WriteFileBytes(dir.Path("t.cpg"), Cpg);
  }
  void Select(const std::string& Search) {
    keys.Then("x").Then("{Right}{Right}{Enter}").Then("{Enter}").Then(Search + "{Enter}");
  }
  void Print() { keys.Then("x").Then("{Right}{Right}{Right}{Enter}").Then("{Enter}").Then("{Esc}").Then("y").Then("x"); }
  void Exit() { keys.Then("{End}{Enter}"); }
};

TEST_F(CodePageCommandsTest, Utf8SearchIgnoresCaseOfEveryLetter) {
  MakeNames({"Gr\xc3\xbc\xc3\x9f" "e", "GR\xc3\x9cN", "Gras", "\xc3\x84rger"}, 0, "UTF-8");
  Select("gr\xc3\xbc");  // grü
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Shown(12, 3, 10), "GRÜN");
    EXPECT_EQ(Shown(12, 4, 10), "Grüße");
    EXPECT_EQ(Shown(12, 5, 10), "- APPEND -");
  });
  // Every name; a typed letter jumps to the first entry beginning with it
  // in either case, a letter of two bytes as one.
  keys.Then("{Home}{Right}{Right}{Enter}").Then("{Enter}").Then("{Enter}");
  keys.Then("\xc3\xa4", [] {
        EXPECT_EQ(Shown(12, 3, 10), "GRÜN");
        EXPECT_EQ(Shown(12, 6, 10), "Ärger");
      })
      .Then("{Esc}", [] { EXPECT_EQ(TheScreen().Attr(12, 6), 0x71) << "the bar on Ärger"; });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
  EXPECT_TRUE(TextCodePage().IsCp437()) << "the run leaves CP437 behind";
}

TEST_F(CodePageCommandsTest, Cp1251SearchNamedByTheLanguageDriver) {
  // Москва, МОРЕ, Минск
  MakeNames({"\xcc\xee\xf1\xea\xe2\xe0", "\xcc\xce\xd0\xc5", "\xcc\xe8\xed\xf1\xea"}, 0xC9);
  Select("\xec\xee");  // мо
  keys.Then("{Esc}", [] {
    EXPECT_EQ(Shown(12, 3, 10), "МОРЕ");
    EXPECT_EQ(Shown(12, 4, 10), "Москва");
    EXPECT_EQ(Shown(12, 5, 10), "- APPEND -");
  });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}

TEST_F(CodePageCommandsTest, ListingInTheLocalesCharacterSet) {
  struct Case {
    const char* Locale;
    const char* Cpg;
    uint8_t Driver;
    std::string Name;
    std::string Printed;
  };
  const Case cases[] = {
      // UTF-8 values keep their columns: blanks make up for the bytes.
      {"C.UTF-8", "UTF-8", 0, "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e" + std::string(5, ' ')},
      {"C.UTF-8", nullptr, 0x02, "\x9b" "re", "\xc3\xb8" "re" + std::string(7, ' ')},  // CP850 ø
      {"C.UTF-8", nullptr, 0, "\x82t\x82", "\xc3\xa9t\xc3\xa9" + std::string(7, ' ')},  // CP437 é
      // An ASCII locale gets the table's own bytes.
      {"C", nullptr, 0x02, "\x9b" "re", "\x9b" "re" + std::string(7, ' ')},
  };
  for (const Case& c : cases) {
    EnvSetting locale("LC_ALL", c.Locale);
    PrintedListings().clear();
    MakeNames({c.Name}, c.Driver, c.Cpg);
    Print();
    Exit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(PrintedListings(), "NAME" + std::string(7, ' ') + CRLF + CRLF + c.Printed + " " + CRLF) << c.Locale;
    std::remove(dir.Path("t.cpg").c_str());
  }
}

TEST_F(CodePageCommandsTest, UnusableCpgIsReportedAndPassedOver) {
  MakeNames({"\x80"}, 0x57, "NONSENSE\n");
  keys.Then("x").Then("{Enter}").Then("{Esc}", [] { EXPECT_EQ(Shown(14, 2, 10), "€"); });
  Exit();
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(errors.Errors.size(), 1u) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("NONSENSE"), std::string::npos) << errors.Describe();
  EXPECT_NE(errors.Errors[0].Text.find("CP1252 used"), std::string::npos) << errors.Describe();
  errors.Clear();
}

}  // namespace

TEST_F(CodePageCommandsTest, LongUtf8ValuesAreCutBetweenCharacters) {
  DbfFixture fixture;
  fixture.Fields = {{"NAME", 'C', 200}};
  std::string zhe;
  for (int i = 0; i < 100; ++i) zhe += "\xd0\x96";
  fixture.Add({zhe});
  fixture.Write(dir.Path("T.DBF"));
  WriteFileBytes(dir.Path("T.cpg"), "UTF-8");
  Select("");
  keys.Then("{Esc}", [zhe] {
    // The list keeps 127 bytes of a value: 63 whole characters.
    const uint8_t* entry = Matches.MatchItems.get();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry) + 1, entry[0]), zhe.substr(0, 126));
  });
  Exit();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(keys.Done());
}
