/*
 * Checks how a table's code page is chosen and where the choice is read from. ChooseCodePage
 * weighs the command line option, the text of a .cpg file and the header's language driver byte,
 * and reports the page, its source and any problem. LanguageDriverPage supplies the page for the
 * byte, and ReadCodePageFile finds the text beside the table.
 */
#include "table/TableCodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/TempDir.h"

namespace {

TEST(TableCodePage, ChoiceOrder) {
  struct Case {
    const char* Option;
    std::optional<std::string> Cpg;
    uint8_t Driver;
    const char* Page;
    const char* From;
    bool Problem;
  };
  // The option wins over the .cpg text, that over the driver byte, and CP437 is the last resort.
  // An unknown name in the .cpg text is reported as a problem, but the choice goes on: NONSENSE
  // with 57h still gives CP1252.
  const Case cases[] = {
      {"", std::nullopt, 0x00, "CP437", "default", false},
      {"", std::nullopt, 0x57, "CP1252", "language driver 57h", false},
      {"", std::nullopt, 0xC9, "CP1251", "language driver C9h", false},
      {"", std::nullopt, 0x26, "CP866", "language driver 26h", false},
      {"", std::nullopt, 0x64, "CP852", "language driver 64h", false},
      {"", std::nullopt, 0x02, "CP850", "language driver 02h", false},
      {"", std::nullopt, 0x7B, "CP437", "default", false},  // Japanese: not a single-byte page
      {"", std::string("UTF-8"), 0x57, "UTF-8", "T.cpg", false},
      {"", std::string("1251"), 0x00, "CP1251", "T.cpg", false},
      {"", std::string("NONSENSE"), 0x57, "CP1252", "language driver 57h", true},
      {"", std::string("NONSENSE"), 0x00, "CP437", "default", true},
      {"866", std::string("UTF-8"), 0x57, "CP866", "command line", false},
      {"utf-8", std::nullopt, 0x03, "UTF-8", "command line", false},
      {"437", std::string("1252"), 0xC9, "CP437", "command line", false},
  };
  for (const Case& c : cases) {
    const CodePageChoice choice = ChooseCodePage(c.Option, c.Cpg, "T.cpg", c.Driver);
    const std::string what = std::string(c.Option) + "|" + c.Cpg.value_or("-") + "|" + std::to_string(c.Driver);
    EXPECT_EQ(choice.Page.Name(), c.Page) << what;
    EXPECT_EQ(choice.From, c.From) << what;
    EXPECT_EQ(!choice.Problem.empty(), c.Problem) << what << " " << choice.Problem;
  }
}

TEST(TableCodePage, LanguageDriversMapped) {
  EXPECT_EQ(LanguageDriverPage(0x57), "CP1252");
  EXPECT_EQ(LanguageDriverPage(0x01), "CP437");
  EXPECT_EQ(LanguageDriverPage(0xC8), "CP1250");
  // An empty name means that the byte says nothing about the page, so the choice falls to the
  // default.
  EXPECT_EQ(LanguageDriverPage(0x00), "");
  // Every page mapped is one the system's iconv can make a table of.
  for (int d = 1; d < 256; ++d) {
    const std::string page = LanguageDriverPage(static_cast<uint8_t>(d));
    if (!page.empty()) EXPECT_TRUE(CodePage::Named(page)) << d << " " << page;
  }
}

TEST(TableCodePage, CpgFileBesideTheTableInAnyCase) {
  TempDir dir;
  std::string name;
  // No file gives no value, which differs from a file with unusable text.
  EXPECT_FALSE(ReadCodePageFile(dir.Path("roads"), name));
  WriteFileBytes(dir.Path("roads.CPG"), "UTF-8\r\n");
  const auto text = ReadCodePageFile(dir.Path("roads"), name);
  ASSERT_TRUE(text);
  // The line end is not part of the name.
  EXPECT_EQ(*text, "UTF-8");
  EXPECT_EQ(name, dir.Path("roads.CPG"));
  WriteFileBytes(dir.Path("Rivers.cpg"), "1252");  // no line end, as GIS tools write it
  // The table is asked for as RIVERS while the file is Rivers.cpg, so base name and extension are
  // both matched without regard to case.
  EXPECT_EQ(ReadCodePageFile(dir.Path("RIVERS"), name).value_or("-"), "1252");
}

}  // namespace
