// Field values going out (--export) and coming in (--import), type by type
// and page by page, and the structure chosen from data for a new table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DataValues.h"
#include "app/ImportStructure.h"

namespace {

// Named's result is dereferenced without a check, so Name has to be a page it knows, such as the
// three used here: CP437, CP1252 and UTF-8.
CodePage Page(const char* Name) { return *CodePage::Named(Name); }

// A stored value is passed to ExportValue as raw field bytes, and the kind and the UTF-8 text that
// come out are compared. Character fields lose only the blanks at the end, so "  lead " keeps the
// two in front. Memo text keeps even those at the end. What does not parse as its type goes out as
// text rather than being dropped, as 19910230 does, a day February does not have.
TEST(DataValues, StoredValuesGoOutByType) {
  using K = OutValue::Kind;
  const struct {
    char type;
    std::string stored;
    const char* page;
    K kind;
    const char* text;
    bool truth;
  } cases[] = {
      {'C', "Ann   ", "CP437", K::Text, "Ann", false},
      {'C', "  lead ", "CP437", K::Text, "  lead", false},
      {'C', "\x81" "ber", "CP437", K::Text, "über", false},
      {'C', "\x80", "CP1252", K::Text, "€", false},
      {'C', "Zo\xC3\xAB ", "UTF-8", K::Text, "Zoë", false},
      {'C', "     ", "CP437", K::Text, "", false},
      {'N', "  12.50", "CP437", K::Number, "12.50", false},
      {'N', "   -0.5", "CP437", K::Number, "-0.5", false},
      {'N', "  1.5E3", "CP437", K::Number, "1.5E3", false},
      {'N', "     ", "CP437", K::None, "", false},
      {'N', "*****", "CP437", K::None, "", false},
      {'N', "  abc", "CP437", K::Text, "abc", false},
      {'F', " 2.25", "CP437", K::Number, "2.25", false},
      {'D', "19910305", "CP437", K::Text, "1991-03-05", false},
      {'D', "        ", "CP437", K::None, "", false},
      {'D', "00000000", "CP437", K::None, "", false},
      {'D', "19910230", "CP437", K::Text, "19910230", false},
      {'L', "T", "CP437", K::Logical, "", true},
      {'L', "y", "CP437", K::Logical, "", true},
      {'L', "F", "CP437", K::Logical, "", false},
      {'L', "n", "CP437", K::Logical, "", false},
      {'L', "?", "CP437", K::None, "", false},
      {'L', " ", "CP437", K::None, "", false},
      {'L', "x", "CP437", K::Text, "x", false},
      {'M', "a\nb  ", "CP437", K::Text, "a\nb  ", false},
      {'G', "000012", "CP437", K::Text, "000012", false},
  };
  // An OutValue is made for each row, so a kind or text left from the row before cannot make a
  // later one pass.
  for (const auto& c : cases) {
    OutValue v;
    ExportValue(c.type, c.stored, Page(c.page), v);
    EXPECT_EQ(v.What, c.kind) << c.type << " " << c.stored;
    EXPECT_EQ(v.Text, c.text) << c.type << " " << c.stored;
    // Truth has a meaning only for a logical; for the other kinds the false in the table is a
    // filler and is not compared.
    if (c.kind == K::Logical) {
      EXPECT_EQ(v.Truth, c.truth) << c.stored;
    }
  }
}

// Bytes that are no character of the page go out as U+FFFD, and the value
// says so (the export counts such values).
TEST(DataValues, BytesThatAreNoCharacterOfThePageAreMarked) {
  // The literals are split after \x81 because a hex escape takes in every hex digit that follows:
  // "\x81ber" would read the b and the e as part of the number. The overlong pair C0 AF gives two
  // placeholders, one per byte, while a lead byte cut off at the end gives one.
  const struct {
    std::string stored;
    const char* page;
    const char* text;
    bool placeholders;
  } cases[] = {
      {"Troms\xC3\xB8", "UTF-8", "Troms\u00F8", false},
      {"Troms\xC3", "UTF-8", "Troms\uFFFD", true},
      {"a\xFF" "z", "UTF-8", "a\uFFFD" "z", true},
      {"\xC0\xAF", "UTF-8", "\uFFFD\uFFFD", true},  // an overlong "/"
      {"plain", "UTF-8", "plain", false},
      {"\x81" "ber", "CP437", "\u00FC" "ber", false},
      {"\x80", "CP1252", "\u20AC", false},
      {"\x81", "CP1252", "\uFFFD", true},  // a byte CP1252 leaves undefined
  };
  for (const auto& c : cases) {
    OutValue v;
    ExportValue('C', c.stored, Page(c.page), v);
    EXPECT_EQ(v.Text, c.text) << c.page << " " << c.stored;
    EXPECT_EQ(v.Placeholders, c.placeholders) << c.page << " " << c.stored;
  }
}

TEST(DataValues, ValuesComeInCheckedAsTypedEntryChecksThem) {
  // Stored text fills the whole field, except in a memo, which has no padding. Width is counted in
  // bytes of the page: "über" is five bytes in UTF-8 but fits C(4) in CP437, where ü is the one
  // byte 81. Halves round away from zero, so -9.995 becomes -10.00, just the six places of N(6,2).
  // The 19-digit number has more digits than a double can hold exactly, so it must not pass
  // through one.
  const struct {
    InField field;
    const char* value;
    const char* page;
    const char* stored;  // null: refused with the problem
    const char* problem;
  } cases[] = {
      {{'C', 5, 0}, "Ann", "CP437", "Ann  ", ""},
      {{'C', 5, 0}, "  Ann  ", "CP437", "  Ann", ""},
      {{'C', 5, 0}, "", "CP437", "     ", ""},
      {{'C', 5, 0}, "Annabel", "CP437", nullptr, "too long: 7 characters for C(5)"},
      {{'C', 4, 0}, "über", "CP437", "\x81" "ber", ""},
      {{'C', 3, 0}, "€", "CP437", nullptr, "\"€\" (U+20AC) is not in CP437"},
      {{'C', 3, 0}, "€", "CP1252", "\x80  ", ""},
      {{'C', 3, 0}, "a\nb", "CP437", nullptr, "a line end in a field that holds one line"},
      {{'C', 3, 0}, "a\x01", "CP437", nullptr, "a control character (U+0001)"},
      {{'C', 3, 0}, "\xC3(", "CP437", nullptr, "bytes that are not UTF-8"},
      {{'C', 1, 0}, "ü", "UTF-8", nullptr, "too long: 1 character for C(1) (2 bytes in UTF-8)"},
      {{'C', 2, 0}, "ü", "UTF-8", "\xC3\xBC", ""},
      {{'N', 5, 2}, "1.5", "CP437", " 1.50", ""},
      {{'N', 5, 2}, "+3", "CP437", " 3.00", ""},
      {{'N', 5, 2}, "-0", "CP437", " 0.00", ""},
      {{'N', 5, 2}, " 007 ", "CP437", " 7.00", ""},
      {{'N', 5, 2}, ".5", "CP437", " 0.50", ""},
      {{'N', 6, 2}, "12.345", "CP437", " 12.35", ""},
      {{'N', 6, 2}, "-9.995", "CP437", "-10.00", ""},
      {{'N', 4, 0}, "2.5", "CP437", "   3", ""},
      {{'N', 4, 0}, "1e2", "CP437", " 100", ""},
      {{'N', 19, 0}, "1234567890123456789", "CP437", "1234567890123456789", ""},
      {{'N', 3, 0}, "1234", "CP437", nullptr, "\"1234\" does not fit N(3,0)"},
      {{'N', 3, 0}, "12,5", "CP437", nullptr, "\"12,5\" is not a number"},
      {{'N', 3, 0}, "", "CP437", "   ", ""},
      {{'F', 6, 3}, "0.1", "CP437", " 0.100", ""},
      {{'D', 8, 0}, "2024-02-29", "CP437", "20240229", ""},
      {{'D', 8, 0}, "02/29/2024", "CP437", "20240229", ""},
      {{'D', 8, 0}, "20240229", "CP437", "20240229", ""},
      // A two-digit year as typed into a blank field: 1930-2029.
      {{'D', 8, 0}, "12/20/26", "CP437", "20261220", ""},
      {{'D', 8, 0}, "07/04/65", "CP437", "19650704", ""},
      {{'D', 8, 0}, "", "CP437", "        ", ""},
      {{'D', 8, 0}, "2023-02-29", "CP437", nullptr, "\"2023-02-29\" is not a date (YYYY-MM-DD or MM/DD/YYYY)"},
      {{'D', 8, 0}, "2024/02/29", "CP437", nullptr, "\"2024/02/29\" is not a date (YYYY-MM-DD or MM/DD/YYYY)"},
      {{'D', 8, 0}, "tomorrow", "CP437", nullptr, "\"tomorrow\" is not a date (YYYY-MM-DD or MM/DD/YYYY)"},
      {{'L', 1, 0}, "true", "CP437", "T", ""},
      {{'L', 1, 0}, "No", "CP437", "F", ""},
      {{'L', 1, 0}, "y", "CP437", "T", ""},
      {{'L', 1, 0}, "?", "CP437", " ", ""},
      {{'L', 1, 0}, "maybe", "CP437", nullptr, "\"maybe\" is not a logical (T, F, Y, N, true or false)"},
      {{'M', 10, 0}, "a\nb\r\nc\td", "CP437", "a\r\nb\r\nc\td", ""},
      {{'M', 10, 0}, "", "CP437", "", ""},
      {{'M', 10, 0}, "end\x1a", "CP437", nullptr, "a control character (U+001A)"},
      {{'I', 4, 0}, "12", "CP437", nullptr, "a field of type I is not filled from text"},
      {{'I', 4, 0}, "", "CP437", "    ", ""},
  };
  for (const auto& c : cases) {
    std::string stored, problem;
    const bool ok = ImportValue(c.field, c.value, Page(c.page), stored, problem);
    // A null stored stands for a refusal, so this one comparison covers both outcomes; the bytes
    // or the problem are then looked at only where they apply.
    EXPECT_EQ(ok, c.stored != nullptr) << c.field.Type << " " << c.value << ": " << problem;
    if (c.stored) {
      EXPECT_EQ(stored, c.stored) << c.field.Type << " " << c.value;
    } else {
      EXPECT_EQ(problem, c.problem) << c.field.Type << " " << c.value;
    }
    // A memo's text is as long as its value, not as Field.Length: the empty one stores nothing,
    // while the buffer below would hold ten bytes.
    if (c.field.Type == 'M') continue;
    // Written in place, the same bytes and the same problem.
    std::string into(static_cast<std::size_t>(c.field.Length), '#'), scratch, why;
    // The buffer is exactly Length bytes and starts as all '#', so a byte the call leaves
    // unwritten shows up in the comparison. After a refusal its content is not compared.
    EXPECT_EQ(ImportValueInto(c.field, c.value, Page(c.page), into.data(), scratch, why), ok) << c.value;
    if (c.stored) EXPECT_EQ(into, c.stored) << c.field.Type << " " << c.value;
    else EXPECT_EQ(why, c.problem) << c.field.Type << " " << c.value;
  }
}

// The values written in place without a text in between (plain numbers,
// ISO dates, ASCII text, logicals) stored exactly as ImportValue stores
// them: the edges of those forms, and many made at random.
TEST(DataValues, ValuesWrittenInPlaceAsImportValueStoresThem) {
  // The widths set the edges: N(1,0) has room for 9 but not for -9 or 10, and C(40) for forty
  // letters but not for the 41 in the list below.
  const InField fields[] = {{'N', 5, 2}, {'N', 4, 0}, {'N', 1, 0}, {'N', 10, 2}, {'F', 6, 3},
                            {'D', 8, 0}, {'L', 1, 0}, {'C', 3, 0}, {'C', 40, 0}};
  // The longer texts keep their odd byte past the sixteenth, so a check that stops early would
  // miss it. The tilde, 7E, is the last printable ASCII character and 7F next to it is a control
  // character.
  std::vector<std::string> values = {"0",    "-0",   "-0.00", "007",  "12.",   "5.",    "-1.5",  "12345",
                                     "99.99", "-9.99", "-99.99", "0.001", "1.2345", "00",   "-",     ".",
                                     "1e2",  "+5",   " 5",    "5 ",   "9",     "-9",    "10",    "0.0",
                                     "2024-13-01", "2024-02-29", "1900-02-29", "2000-02-29", "0000-01-01",
                                     "T",    "f",    "",      "?",    "true",  "false", "TRUE",  "x",
                                     "Ann",  "Ann  ", "Anna", " A",   "a\tb", "\xC3\xBC",
                                     "a longer name, and more text~", "a longer name, and more text\x7F",
                                     "a longer name and \xC3\xBC more", "seventeen bytes..\x01", std::string(41, 'x'),
                                     std::string(40, 'x') + "   "};
  // A fixed seed gives the same values in every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator whose unsigned product wraps at 32 bits by design. The low
  // bits of such a generator repeat soon, so the upper sixteen are used. The first call gives
  // 54236, and 54236 % 9 makes the first value two characters long.
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // 0 and - stand in here twice to come up more often, which makes leading zeros, negative zeros
  // and misplaced signs likelier.
  const char alphabet[] = "0123456789-.+ e0-";
  for (int i = 0; i < 20000; ++i) {
    std::string v;
    // The length, 0 to 8, is drawn once, before the characters, so empty values occur too. The 1
    // taken off sizeof keeps the closing NUL out of the draw.
    for (uint32_t n = next() % 9; n > 0; --n) v += alphabet[next() % (sizeof alphabet - 1)];
    values.push_back(v);
  }
  for (const char* page : {"CP437", "UTF-8"})
    for (const InField& f : fields)
      for (const std::string& v : values) {
        std::string stored, problem, into(static_cast<std::size_t>(f.Length), '#'), scratch, why;
        // ImportValue is the measure here: no expected text is written down, so a mistake both
        // functions share would pass. The table in the test above is what pins the results
        // themselves.
        const bool ok = ImportValue(f, v, Page(page), stored, problem);
        // ASSERT ends the test at the first disagreement; with over 360,000 combinations, one
        // broken form could otherwise report thousands of failures.
        ASSERT_EQ(ImportValueInto(f, v, Page(page), into.data(), scratch, why), ok) << f.Type << f.Length << " " << v;
        if (ok) EXPECT_EQ(into, stored) << f.Type << f.Length << "," << f.Decimals << " \"" << v << "\"";
        else EXPECT_EQ(why, problem) << v;
      }
}

TEST(DataValues, WhatGoesOutComesBackAsStored) {
  // A field's stored text, exported and imported into the same field, is the
  // same text where it is the normal form of its type.
  const struct {
    // Normal form means what an import would write: numbers right-aligned with all their decimals,
    // text padded at the end. A stored "12.5   " in N(7,2) would come back as "  12.50" and so has
    // no place here.
    InField field;
    std::string stored;
  } cases[] = {{{'C', 6, 0}, "Ann   "}, {{'C', 6, 0}, "  x   "}, {{'N', 7, 2}, "  12.50"},
               {{'N', 7, 2}, "  -0.05"}, {{'N', 3, 0}, "   "},    {{'D', 8, 0}, "19991231"},
               {{'D', 8, 0}, "        "}, {{'L', 1, 0}, "T"},     {{'L', 1, 0}, "F"},
               {{'L', 1, 0}, " "},        {{'C', 4, 0}, "\x81\x94\x9A "}};
  const CodePage page;
  for (const auto& c : cases) {
    OutValue out;
    ExportValue(c.field.Type, c.stored, page, out);
    // A logical goes out with an empty Text, so its word is supplied here from Truth. A blank
    // number, date or logical has kind None and an empty text, which the import turns back into
    // blanks.
    const std::string text = out.What == OutValue::Kind::Logical ? (out.Truth ? "true" : "false") : std::string(out.Text);
    std::string back, problem;
    ASSERT_TRUE(ImportValue(c.field, text, page, back, problem)) << problem;
    EXPECT_EQ(back, c.stored) << c.field.Type;
  }
}

TEST(DataValues, StructureChosenFromTheValues) {
  const CodePage page;
  // Length 0 stands for types whose width is not chosen from the values: L, D and M. For N the
  // widest whole part and the most decimals are added up: -22.5 needs three places before the
  // point and 3.125 three after it, so with the point N(7,3). 007 stays text because a number
  // would lose its zeros, and 20240102 counts as a number although a date field would take it.
  const struct {
    std::vector<std::string> values;
    FieldDefinition want;
  } cases[] = {
      // Logicals only as words; single letters are text (initials, grades).
      {{"true", "False", "", "yes", "NO"}, {"X", 'L', 0, 0}},
      {{".T.", ".f.", "TRUE"}, {"X", 'L', 0, 0}},
      {{"T", "Y", "F", "N"}, {"X", 'C', 1, 0}},
      {{"t", "f"}, {"X", 'C', 1, 0}},
      {{"true", "T"}, {"X", 'C', 4, 0}},
      {{"yes", "?"}, {"X", 'C', 3, 0}},
      {{"T", "?"}, {"X", 'C', 1, 0}},
      {{".T"}, {"X", 'C', 2, 0}},
      {{"2024-01-02", "12/31/1999", ""}, {"X", 'D', 0, 0}},
      {{"20240102"}, {"X", 'N', 8, 0}},
      {{"1", "-22.5", "3.125"}, {"X", 'N', 7, 3}},
      {{"0.5", "0"}, {"X", 'N', 3, 1}},
      {{"007", "12"}, {"X", 'C', 3, 0}},
      {{"12345678901234567890"}, {"X", 'C', 20, 0}},
      {{"über", "ab"}, {"X", 'C', 4, 0}},
      {{std::string(254, 'a')}, {"X", 'C', 254, 0}},
      {{std::string(255, 'a')}, {"X", 'M', 0, 0}},
      {{"two\nlines"}, {"X", 'M', 0, 0}},
      {{"", ""}, {"X", 'C', 1, 0}},
  };
  for (const auto& c : cases) {
    // A guess gathers what it has seen over all calls of See, so every column needs one of its
    // own.
    ColumnGuess g;
    for (const auto& v : c.values) g.See(v, page);
    const FieldDefinition f = g.Field("X");
    EXPECT_EQ(f.Type, c.want.Type) << c.values[0];
    EXPECT_EQ(f.Length, c.want.Length) << c.values[0];
    EXPECT_EQ(f.Decimals, c.want.Decimals) << c.values[0];
  }
  // Names are cut to ten characters, and a repeated one gives up its last character for a number:
  // the second FIRST_NAME becomes FIRST_NAM2. A name that would not begin with a letter gets an F
  // in front, so Ärger, its Ä turned into a single underscore, becomes F_RGER, and an empty name
  // becomes F alone.
  EXPECT_EQ(FieldNamesFor({"First Name", "first name", "1st", "Ärger", "averyveryverylongname",
                           "averyveryverylongname2", "", "x"}),
            (std::vector<std::string>{"FIRST_NAME", "FIRST_NAM2", "F1ST", "F_RGER", "AVERYVERYV", "AVERYVERY2",
                                      "F", "X"}));
  // Decimals are shown for N only, and D and M appear without a size, so their zero lengths do not
  // reach the text.
  EXPECT_EQ(StructureText({{"A", 'C', 3, 0}, {"B", 'N', 5, 2}, {"C", 'D', 0, 0}, {"D", 'M', 0, 0}}),
            "A C(3), B N(5,2), C D, D M");
}

}  // namespace
