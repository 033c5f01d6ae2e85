// The NDX file as created and as opened: header values, sizes, the
// expression text, and headers whose numbers cannot be used.
#include <gtest/gtest.h>

#include "index/NdxIndex.h"
#include "support/NdxCheck.h"
#include "support/ErrorCapture.h"
#include "support/NdxImage.h"
#include "support/TempDir.h"
#include "util/Bytes.h"

namespace {

// Checks the bytes of a newly created index file and the conditions under which an existing one is
// opened. The creation tests close the index before they read the file back, then compare header
// fields at fixed offsets with the expected values or reopen the file to see what is restored. The
// damage tests start from a valid file, overwrite one header field, save the bytes and expect the
// open to fail with a report. An ErrorCapture is set up ahead of each call whose report is
// examined.
struct ShapeCase {
  char Letter;
  int16_t GivenLength;
  int16_t KeyLength, EntrySize, KeysPerPage, KeyType;
};

class NdxCreateShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(NdxCreateShape, HeaderValuesFollowKeyLengthAndLetter) {
  const ShapeCase c = GetParam();
  TempDir dir;
  NdxIndex x;
  // The given length counts only for character-like letters: N with 12 is stored as 8, the size of
  // a double, while C with 100 stays 100.
  ASSERT_TRUE(Ndx_Create(x, dir.Path("I"), "FIELD", c.GivenLength, c.Letter));
  Ndx_Close(x);
  const auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  // A new file is two pages of 512 bytes: the header as page 0 and an empty root as page 1.
  // NextPage is therefore 2, the first number past the end.
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(GetLE32(&bytes[0]), 1u);  // RootPage
  EXPECT_EQ(GetLE32(&bytes[4]), 2u);  // NextPage
  EXPECT_EQ(GetLE32(&bytes[8]), 0u);
  EXPECT_EQ(GetLE16(&bytes[12]), c.KeyLength);
  EXPECT_EQ(GetLE16(&bytes[14]), c.KeysPerPage);
  EXPECT_EQ(GetLE16(&bytes[16]), c.KeyType);
  EXPECT_EQ(GetLE16(&bytes[18]), c.EntrySize);
  EXPECT_EQ(GetLE32(&bytes[20]), 0u);
  // An all-zero root page has a key count of zero, so the new index is an empty leaf.
  for (std::size_t i = 512; i < 1024; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// EntrySize is KeyLength + 8 in each row, and KeysPerPage agrees with 508 / EntrySize rounded
// down: 508 / 18 gives 28 and 508 / 108 gives 4. For 16 it gives 31, where the full 512 bytes
// would give 32.
INSTANTIATE_TEST_SUITE_P(Keys, NdxCreateShape,
                         ::testing::Values(ShapeCase{'C', 10, 10, 18, 28, 0},
                                           ShapeCase{'N', 12, 8, 16, 31, 1},
                                           ShapeCase{'D', 8, 8, 16, 31, 1},
                                           ShapeCase{'C', 100, 100, 108, 4, 0},
                                           ShapeCase{'L', 1, 1, 9, 56, 0},
                                           ShapeCase{'M', 10, 10, 18, 28, 0}));

TEST(NdxCreate, ExpressionIsStoredUntrimmedAndReadBackTrimmed) {
  TempDir dir;
  const std::string expression = "  NAME + CITY  ";
  NdxIndex x;
  ASSERT_TRUE(Ndx_Create(x, dir.Path("I"), expression, 30, 'C'));
  EXPECT_EQ(x.KeyExpression, "NAME + CITY");
  Ndx_Close(x);
  const auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[24])), expression);
  // The text has 15 characters from offset 24, so its closing zero is byte 39.
  EXPECT_EQ(bytes[24 + expression.size()], 0);

  NdxIndex y;
  ASSERT_TRUE(Ndx_Open(y, dir.Path("I")));
  EXPECT_EQ(y.KeyExpression, "NAME + CITY");
  EXPECT_EQ(y.KeyLength, 30);
  EXPECT_EQ(y.EntrySize, 38);
  // 30 + 8 = 38 bytes an entry, and 508 / 38 rounds down to 13.
  EXPECT_EQ(y.KeysPerPage, 13);
  EXPECT_EQ(Ndx_Skip(y, -1), 0);
  EXPECT_TRUE(y.AtBoundary);
  Ndx_Close(y);
}

TEST(NdxCreate, LongExpressionFitsAndOnlyHundredCharactersAreReadBack) {
  TempDir dir;
  // 255 characters from offset 24 end at byte 278 with the zero at 279, well inside the header
  // page. The limit of 100 applies to reading, not to what is stored.
  const std::string expression(255, 'A');
  NdxIndex x;
  ASSERT_TRUE(Ndx_Create(x, dir.Path("I"), expression, 10, 'C'));
  Ndx_Close(x);
  const auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[24])), expression);
  NdxIndex y;
  ASSERT_TRUE(Ndx_Open(y, dir.Path("I")));
  EXPECT_EQ(y.KeyExpression, std::string(100, 'A'));
  Ndx_Close(y);
}

TEST(NdxCreate, KeyLongerThanHundredBytesIsRefused) {
  TempDir dir;
  ErrorCapture reports;
  NdxIndex x;
  // 101 is the first length refused; the shape table above creates an index with 100.
  EXPECT_FALSE(Ndx_Create(x, dir.Path("I"), "LONG", 101, 'C'));
  ASSERT_EQ(reports.Errors.size(), 1u);
  EXPECT_EQ(reports.Errors[0].Code, 601);
}

TEST(NdxOpen, MissingFileReportsItsNameWithExtension) {
  TempDir dir;
  ErrorCapture reports;
  NdxIndex x;
  EXPECT_FALSE(Ndx_Open(x, dir.Path("NONE")));
  ASSERT_EQ(reports.Errors.size(), 1u);
  EXPECT_EQ(reports.Errors[0].Code, 2);
  EXPECT_EQ(reports.Errors[0].Text, dir.Path("NONE.NDX"));
}

TEST(NdxOpen, ExtensionIsAlwaysAppended) {
  TempDir dir;
  NdxIndex x;
  ASSERT_TRUE(Ndx_Create(x, dir.Path("I.NDX"), "F", 4, 'C'));
  // A name that already ends in .NDX gets the extension a second time. Opening "I" then looks for
  // I.NDX, which does not exist, and only "I.NDX" leads to the file.
  EXPECT_EQ(x.NdxFileName, dir.Path("I.NDX.NDX"));
  Ndx_Close(x);
  ErrorCapture reports;
  NdxIndex y;
  EXPECT_FALSE(Ndx_Open(y, dir.Path("I")));
  NdxIndex z;
  EXPECT_TRUE(Ndx_Open(z, dir.Path("I.NDX")));
  Ndx_Close(z);
}

// Header fields that would lead the engine outside its buffers are refused
// when the file is opened.
struct HeaderDamage {
  const char* Name;
  int Offset;
  // Field size in bytes: 2 selects a 16-bit write, and other values a 32-bit one.
  int Width;
  // Negative fields are given as their two's complement pattern, so 0x8000 in a 16-bit field is
  // -32768.
  uint32_t Value;
};

class NdxDamagedHeader : public ::testing::TestWithParam<HeaderDamage> {};

TEST_P(NdxDamagedHeader, IsRefusedWithAClearReport) {
  const HeaderDamage c = GetParam();
  TempDir dir;
  {
    NdxIndex x;
    ASSERT_TRUE(Ndx_Create(x, dir.Path("I"), "F", 10, 'C'));
    Ndx_Close(x);
  }
  auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  if (c.Width == 2)
    PutLE16(&bytes[static_cast<std::size_t>(c.Offset)], static_cast<uint16_t>(c.Value));
  else
    PutLE32(&bytes[static_cast<std::size_t>(c.Offset)], c.Value);
  NdxSaveBytes(dir.Path("I.NDX"), bytes);
  ErrorCapture reports;
  NdxIndex y;
  EXPECT_FALSE(Ndx_Open(y, dir.Path("I")));
  ASSERT_EQ(reports.Errors.size(), 1u);
  EXPECT_EQ(reports.Errors[0].Code, NdxDamagedCode);
  EXPECT_NE(reports.Errors[0].Text.find("I.NDX damaged: "), std::string::npos) << reports.Errors[0].Text;
  // A refused open must not leave the file handle open.
  EXPECT_FALSE(y.NdxFile.IsOpen());
}

// The file being edited has RootPage 1, NextPage 2, KeyLength 10, KeysPerPage 28 and EntrySize 18.
// Several values lie just past a limit: root 2 is no page of the file, next page 3 skips one, 29 *
// 18 = 522 bytes exceed a page, and 17 is less than 10 + 8. The last row marks a 10-byte key as
// numeric.
INSTANTIATE_TEST_SUITE_P(
    Fields, NdxDamagedHeader,
    ::testing::Values(HeaderDamage{"RootBeyondEnd", 0, 4, 2}, HeaderDamage{"RootZero", 0, 4, 0},
                      HeaderDamage{"RootNegative", 0, 4, 0xFFFFFFFFu},
                      HeaderDamage{"NextPageNegative", 4, 4, 0x80000000u},
                      HeaderDamage{"NextPageOneBeyondEnd", 4, 4, 3},
                      HeaderDamage{"NextPageFarBeyondEnd", 4, 4, 0x5000000u},
                      HeaderDamage{"KeyLengthZero", 12, 2, 0},
                      HeaderDamage{"KeysPerPageZero", 14, 2, 0},
                      HeaderDamage{"KeysPerPageTooMany", 14, 2, 29},
                      HeaderDamage{"EntrySizeTooSmall", 18, 2, 17},
                      HeaderDamage{"EntrySizeNegative", 18, 2, 0x8000},
                      HeaderDamage{"NumericKeyNotEight", 16, 2, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// A header whose next page lies far beyond the file is refused when it is
// opened: no page is ever written at that number, and the file stays as it was.
TEST(NdxOpen, NextPageBeyondTheFileIsRefusedBeforeAnyWrite) {
  TempDir dir;
  {
    NdxIndex x;
    ASSERT_TRUE(Ndx_Create(x, dir.Path("I"), "F", 10, 'C'));
    // 28 keys fill the single leaf exactly, so the file still has two pages and one more key would
    // need a new page.
    for (int r = 1; r <= 28; ++r) Ndx_KeyUpdate(x, "K" + std::to_string(100 + r), r, 0);
    Ndx_Close(x);
  }
  auto bytes = NdxFileBytes(dir.Path("I.NDX"));
  PutLE32(&bytes[4], 0x50000000u);
  NdxSaveBytes(dir.Path("I.NDX"), bytes);
  ErrorCapture reports;
  NdxIndex y;
  EXPECT_FALSE(Ndx_Open(y, dir.Path("I")));
  ASSERT_EQ(reports.Errors.size(), 1u);
  EXPECT_EQ(reports.Errors[0].Code, NdxDamagedCode);
  EXPECT_EQ(reports.Errors[0].Text, dir.Path("I.NDX") + " damaged: next page 1342177280 beyond the file's 2 pages");
  Ndx_KeyUpdate(y, "K999", 29, 0);  // a split, were the index open
  // The comparison is with the edited bytes, so it covers both the refused open and the update
  // tried after it.
  EXPECT_EQ(NdxFileBytes(dir.Path("I.NDX")), bytes);
}

TEST(NdxOpen, FileShorterThanTwoPagesIsRefused) {
  TempDir dir;
  NdxSaveBytes(dir.Path("I.NDX"), std::vector<uint8_t>(100, 0));
  ErrorCapture reports;
  NdxIndex y;
  EXPECT_FALSE(Ndx_Open(y, dir.Path("I")));
  // Only the last report is fixed here; the short file may cause another before it.
  ASSERT_FALSE(reports.Errors.empty());
  EXPECT_EQ(reports.Errors.back().Code, NdxDamagedCode);
}

}  // namespace
