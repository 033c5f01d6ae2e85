#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Cp437.h"

namespace {

std::string Utf8(char32_t C) {
  std::string s;
  AppendUtf8(s, C);
  return s;
}

CodePage Page(const std::string& Name) {
  const auto page = CodePage::Named(Name);
  EXPECT_TRUE(page) << Name;
  return page ? *page : CodePage();
}

// A byte of each single-byte page, the character iconv gives for it and its
// upper case, the way back when typed.
struct PageByte {
  const char* Name;
  uint8_t Byte;
  char32_t Char;
  uint8_t UpperByte;
};
constexpr PageByte kPageBytes[] = {
    {"CP850", 0x9B, 0x00F8, 0x9D},  // ø Ø, which CP437 lacks
    {"852", 0xA5, 0x0105, 0xA4},    // ą Ą
    {"cp866", 0xA6, 0x0436, 0x86},  // ж Ж
    {"1252", 0x9C, 0x0153, 0x8C},   // œ Œ
    {"CP1251", 0xFF, 0x044F, 0xDF}, // я Я
    {"ISO-8859-2", 0xB3, 0x0142, 0xA3},  // ł Ł
    {"ansi 1252", 0xE9, 0x00E9, 0xC9},   // é É
    {"88591", 0xFC, 0x00FC, 0xDC},       // ü Ü
};

TEST(CodePage, SingleBytePagesComeFromIconv) {
  for (const PageByte& c : kPageBytes) {
    const CodePage page = Page(c.Name);
    EXPECT_EQ(page.What(), CodePage::Kind::SingleByte) << c.Name;
    const std::string text(1, static_cast<char>(c.Byte));
    EXPECT_EQ(page.CharAt(text, 0), c.Char) << c.Name;
    EXPECT_EQ(page.Encode(c.Char), text) << c.Name;
    EXPECT_EQ(page.UpperCase("a" + text), "A" + std::string(1, static_cast<char>(c.UpperByte))) << c.Name;
    EXPECT_EQ(page.ToUtf8(text), Utf8(c.Char)) << c.Name;
    EXPECT_EQ(page.CharCount("ab" + text), 3u);
  }
}

TEST(CodePage, NamesAndRefusals) {
  EXPECT_TRUE(Page("437").IsCp437());
  EXPECT_TRUE(Page("IBM437").IsCp437());
  EXPECT_TRUE(Page("utf8").IsUtf8());
  EXPECT_TRUE(Page(" UTF-8\r\n").IsUtf8());  // a .cpg line as written
  EXPECT_EQ(Page("850").Name(), "CP850");
  EXPECT_EQ(Page("8859_5").Name(), "ISO-8859-5");
  std::string why;
  EXPECT_FALSE(CodePage::Named("NO-SUCH-PAGE", &why));
  EXPECT_NE(why.find("unknown"), std::string::npos) << why;
  EXPECT_FALSE(CodePage::Named("GBK", &why));  // characters of two bytes
  EXPECT_NE(why.find("single-byte"), std::string::npos) << why;
  EXPECT_FALSE(CodePage::Named("IBM037", &why));  // EBCDIC: the digits are not ASCII
  EXPECT_NE(why.find("ASCII"), std::string::npos) << why;
}

TEST(CodePage, CharactersAPageLacksAreNotTyped) {
  EXPECT_EQ(Page("1252").Encode(0x042F), "");  // Я
  EXPECT_EQ(Page("866").Encode(0x00E9), "");   // é
  EXPECT_EQ(CodePage().Encode(0x00E9), "\x82");
  EXPECT_EQ(Page("1252").Encode(0x01), "");  // control characters never
  // The C1 controls of ISO-8859-1 are no characters to show.
  EXPECT_EQ(Page("ISO-8859-1").CharAt("\x85", 0), CodePage::Placeholder);
}

TEST(CodePage, Utf8CountsCharactersAndKeepsStrayBytes) {
  const CodePage page = Page("UTF-8");
  const std::string text = "a" + Utf8(0xE9) + Utf8(0x20AC) + "\xFF" + Utf8(0x1F600) + "\xC3";
  // a é € (stray FF) 😀 (a lead byte cut short)
  EXPECT_EQ(page.CharCount(text), 6u);
  EXPECT_EQ(page.OffsetOfChar(text, 2), 3u);
  EXPECT_EQ(page.OffsetOfChar(text, 4), 7u);
  EXPECT_EQ(page.OffsetOfChar(text, 99), text.size());
  EXPECT_EQ(page.PreviousChar(text, 7), 6u);
  EXPECT_EQ(page.PreviousChar(text, 6), 3u);
  EXPECT_EQ(page.CharSize(text, 1), 2u);
  EXPECT_EQ(page.CharSize(text, 6), 1u);
  EXPECT_EQ(page.CharAt(text, 3), 0x20ACu);
  EXPECT_EQ(page.CharAt(text, 6), CodePage::Placeholder);
  EXPECT_EQ(page.CharAt(text, 11), CodePage::Placeholder);
  EXPECT_EQ(page.CharAt("\xC0\x80", 0), CodePage::Placeholder);  // overlong
  EXPECT_EQ(page.Encode(0x0436), Utf8(0x0436));
  EXPECT_EQ(page.LeadSize(0xD0), 2u);
  EXPECT_EQ(page.LeadSize(0xE2), 3u);
  EXPECT_EQ(page.UpperCase("z" + Utf8(0x0436) + "\xFF"), "Z" + Utf8(0x0416) + "\xFF");
  EXPECT_EQ(page.ToUtf8("a\xFF"), "a" + Utf8(CodePage::Placeholder));
}

TEST(CodePage, PrefixComparedInUpperCaseInThePage) {
  struct Case {
    const char* Page;
    std::string Field, Key;
    bool Matches;
  };
  const Case cases[] = {
      {"437", "smith", "SM", true},
      {"437", "\x82t\x82", "\x82T", true},  // CP437 folds a-z only, as ever
      {"1252", "\xE9t\xE9", "\xC9T", true},
      {"866", "\xA6\xA5", "\x86\x85", true},
      {"UTF-8", Utf8(0x0436) + "uk", Utf8(0x0416) + "U", true},
      {"UTF-8", Utf8(0x0436), Utf8(0x0416) + "U", false},  // the field is shorter
      {"UTF-8", "ab", "", true},
      {"1252", "ab", "AC", false},
  };
  for (const Case& c : cases) {
    const CodePage page = Page(c.Page);
    EXPECT_EQ(page.StartsWithUpperCase(c.Field.data(), c.Field.size(), c.Key), c.Matches) << c.Page << " " << c.Field;
  }
}

TEST(CodePage, OneColumnCharacters) {
  EXPECT_TRUE(OneColumnCharacter(U'a'));
  EXPECT_TRUE(OneColumnCharacter(0x0416));
  EXPECT_FALSE(OneColumnCharacter(0x4E2D));  // a CJK ideograph takes two columns
  EXPECT_FALSE(OneColumnCharacter(0x0301));  // a combining accent takes none
}

}  // namespace
