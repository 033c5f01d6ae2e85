// The grid with the names of other programs' tables: two fields of one name
// each show and store their own bytes, and names show in the table's code
// page.
#include "BrowseFixture.h"
#include "platform/Cp437.h"
#include "support/CodePageInUse.h"

namespace {

class GridNamesTest : public BrowseTest {};

TEST_F(GridNamesTest, FieldsOfTheSameNameEachShowAndStoreTheirOwnBytes) {
  Make({{"Point_ID", 'C', 12}, {"NAME", 'C', 5}, {"Point_ID", 'N', 9}}, {{"PT-0001", "Ann", "17"}, {"PT-0002", "Bob", ""}});
  keys.Then("{F2}")
      .Then("{End}999{Enter}", [] {
        EXPECT_EQ(Header().substr(2, 34), "Point_ID     NAME  Point_ID       ");
        EXPECT_EQ(GridRow(1).substr(2, 28), "PT-0001      Ann          17");
        EXPECT_EQ(GridRow(2).substr(2, 28), "PT-0002      Bob           0");
      })
      .Then("{Home}PT-0009{Enter}", [] { EXPECT_EQ(GridRow(1).substr(2, 28), "PT-0001      Ann         999"); })
      .Then("{Down}", [] { EXPECT_EQ(GridRow(1).substr(2, 28), "PT-0009      Ann         999"); })
      .Then("{Esc}");
  EXPECT_FALSE(EditRecord(1));
  EXPECT_EQ(RawRecord(1), " PT-0009     Ann        999");
  EXPECT_EQ(RawRecord(2), " PT-0002     Bob           ");
}

class GridNamesUtf8Test : public BrowseTest {
 protected:
  CodePageInUse page{"UTF-8"};
};

TEST_F(GridNamesUtf8Test, HeaderShowsTheNamesCharacters) {
  // ИМЯ C(6), ГОРОД C(3): a name wider than its column shows as much as fits.
  Make({{"\xd0\x98\xd0\x9c\xd0\xaf", 'C', 6}, {"\xd0\x93\xd0\x9e\xd0\xa0\xd0\x9e\xd0\x94", 'C', 3}}, {{"Ann", "Osl"}});
  keys.Then("{F2}").Then("{Esc}", [] {
    std::string shown;
    for (int x = 4; x < 4 + 11; ++x) AppendUtf8(shown, TheScreen().Glyph(x, 2));
    EXPECT_EQ(shown, "ИМЯ    ГОР ");
  });
  EXPECT_FALSE(EditRecord(1));
}

}  // namespace
