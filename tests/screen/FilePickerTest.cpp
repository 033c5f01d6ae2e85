#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "platform/FileListing.h"
#include "screen/FilePicker.h"
#include "screen/Windows.h"
#include "support/HeadlessScreen.h"
#include "util/Strings.h"

namespace fs = std::filesystem;

namespace {

// A directory tree of our own under the system's temporary directory:
//   root/  ORDERS.DBF a.b.dbf people.dbf notes.txt .hidden.dbf
//          sub/ (inner.dbf)  Zdir/  .git/  link -> sub  dangling -> nowhere
class FilePickerTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "rovana-picker-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern).string();
    for (const char* f : {"ORDERS.DBF", "a.b.dbf", "people.dbf", "notes.txt", ".hidden.dbf",
                          "sub/inner.dbf"}) {
      fs::create_directories(fs::path(root / fs::path(f)).parent_path());
      Touch(f);
    }
    fs::create_directory(Path("Zdir"));
    fs::create_directory(Path(".git"));
    fs::create_directory_symlink(Path("sub"), Path("link"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    startDir = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(startDir);
    fs::remove_all(root);
    SetErrorHandler(nullptr);
  }

  std::string Path(const std::string& name) const { return root + "/" + name; }
  void Touch(const std::string& name) const { std::ofstream(Path(name)) << "x"; }

  // The caller's window of the program's table picker: 5,5 - 55,20, text 14
  // on 1, frame 7, highlight 0 on 3.
  void OpenCaller(int x2 = 55, int y2 = 20) {
    DefineWindow(5, 5, x2, y2, 14, 1, 7, 0, 3, true, "[ FILE SELECT ]", true, caller);
    OpenWindow(caller);
  }

  // Runs the picker with the keys queued; the screen is captured each time
  // the script runs dry, and the next of Answers is pressed.
  std::string Pick(const std::string& path, const std::string& mask, bool dirs,
                   std::vector<uint8_t> answers = {13}) {
    machine->OnExhausted = [this, answers]() mutable {
      shots.push_back(TakeCells());
      EXPECT_FALSE(answers.empty()) << "the picker asked for more keys than expected";
      if (answers.empty()) return uint8_t{27};
      const uint8_t k = answers.front();
      answers.erase(answers.begin());
      return k;
    };
    return PickFile(path, mask, dirs);
  }

  // Text of the list window's entry rows in a capture: interior 7..19 x 7..16.
  static std::string EntryRow(const CellImage& shot, int row) {
    std::string s;
    for (int x = 8; x <= 19; ++x) s += static_cast<char>(shot[6 + row - 1][x - 1] & 0xFF);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::vector<std::string> Entries(const CellImage& shot) {
    std::vector<std::string> rows;
    for (int r = 1; r <= 9; ++r)
      if (std::string e = EntryRow(shot, r); !e.empty()) rows.push_back(e);
    return rows;
  }
  static std::string ShotText(const CellImage& shot, int x, int y, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(shot[y - 1][x + i - 1] & 0xFF);
    return s;
  }

  std::string root;
  fs::path startDir;
  ScreenWindow caller;
  std::vector<CellImage> shots;
};

TEST_F(FilePickerTest, ListingHasSortedFilesThenDirectories) {
  const FileListing all = ListDirectory(root, "*.DBF", true);
  EXPECT_TRUE(all.Readable);
  EXPECT_EQ(all.NFiles, 3);
  // Byte order: upper case before lower case; ".." first of the directories.
  EXPECT_EQ(all.Names, (std::vector<std::string>{"ORDERS.DBF", "a.b.dbf", "people.dbf", "..", "Zdir",
                                                 "link", "sub"}));
  const FileListing files = ListDirectory(root, "*.dbf", false);
  EXPECT_EQ(files.Names, (std::vector<std::string>{"ORDERS.DBF", "a.b.dbf", "people.dbf"}));
  const std::vector<std::string> top = ListDirectory("/", "*.none", true).Names;
  EXPECT_EQ(std::find(top.begin(), top.end(), ".."), top.end()) << "the root has no parent";
  EXPECT_FALSE(ListDirectory(Path("missing"), "*.DBF", true).Readable);
}

TEST_F(FilePickerTest, MaskIsMatchedWithoutRegardToCase) {
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"*.DBF", "people.dbf", true},   {"*.DBF", "PEOPLE.DBF", true}, {"*.dbf", "People.Dbf", true},
      {"*.DBF", "people.dbt", false},  {"*.DBF", "people.dbf.bak", false},
      {"*.DBF", "a.b.dbf", true},      {"P?OPLE.*", "people.ndx", true}, {"*.*", "README", true},
      {"*.NDX", "x.ndxx", false},      {"*", "", true},               {"**.D*F", "a.dbf", true},
      // Several masks, any of them (the index picker's "*.NDX;*.NTX").
      {"*.NDX;*.NTX", "a.ntx", true},  {"*.NDX;*.NTX", "A.NDX", true}, {"*.NDX;*.NTX", "a.dbf", false},
      {"*.NDX;*.NTX", "a.ndx;b", false},
  };
  for (const auto& [mask, name, want] : cases) EXPECT_EQ(MaskMatches(mask, name), want) << mask << " " << name;
}

TEST_F(FilePickerTest, ScreenNamesKeepTheirCharactersAndAreSafe) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"people.dbf", "people.dbf"},
      {"caf\xC3\xA9.dbf", "caf\xC3\xA9.dbf"},          // UTF-8 stays UTF-8
      {"tabell_\xC3\xA6\xC3\xB8\xC3\xA5.dbf", "tabell_\xC3\xA6\xC3\xB8\xC3\xA5.~"},  // cut by characters
      {"a\x1B[2Jb.dbf", "a?[2Jb.dbf"},              // no terminal control byte survives
      {"x\x7F\x01y", "x??y"},
      {"c\xC2\x9B" "2J", "c?2J"},                    // nor a C1 control (CSI)
      {"\xFF\xC3.dbf", "??.dbf"},                   // not UTF-8
      {"\xE2\x82\xAC.dbf", "\xE2\x82\xAC.dbf"},     // the euro sign
      {"averylongname.dbf", "averylongna~"},        // 12 places: 11 characters and '~'
      {"exactly12.ab", "exactly12.ab"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ScreenName(name, 12), shown) << name;
  EXPECT_EQ(ScreenName("tabell_\xC3\xA6\xC3\xB8\xC3\xA5.dbf", 14), "tabell_\xC3\xA6\xC3\xB8\xC3\xA5.dbf");
}

TEST_F(FilePickerTest, ListWindowShowsEntriesDirLineAndBar) {
  OpenCaller();
  const std::string got = Pick(root + "/x", "*.DBF", true);
  EXPECT_EQ(got, root + "/ORDERS");
  ASSERT_EQ(shots.size(), 1u);
  const CellImage& shot = shots[0];
  EXPECT_EQ(Entries(shot), (std::vector<std::string>{"ORDERS.DBF", "a.b.dbf", "people.dbf", "../",
                                                     "Zdir/", "link/", "sub/"}));
  // The list window 6,6 - 20,17: framed, entries black on cyan, the bar on
  // row 1 yellow on blue across the interior.
  EXPECT_EQ(shot[5][5] & 0xFF, 213);
  EXPECT_EQ(shot[16][19] & 0xFF, 190);
  EXPECT_EQ(shot[6][6] >> 8, 0x1E);   // 7,7: the bar
  EXPECT_EQ(shot[6][18] >> 8, 0x1E);  // 19,7
  EXPECT_EQ(shot[7][6] >> 8, 0x30);   // 7,8: an entry
  // "Dir = " on the caller's last interior row (row 19), from column 7.
  const std::string dirLine = "Dir = " + root + "/";
  ASSERT_LE(dirLine.size(), 47u);
  EXPECT_EQ(ShotText(shot, 7, 19, static_cast<int>(dirLine.size())), dirLine);
  // Afterwards the caller's window is clear and current again.
  EXPECT_EQ(CurrentWindow(), &caller);
  EXPECT_EQ(HeadlessMachine::Text(6, 7, 49), std::string(49, ' '));
}

TEST_F(FilePickerTest, ChoosingDirectoriesMovesThroughTheTree) {
  OpenCaller();
  // "s" jumps to sub/, Enter enters it; there inner.dbf comes first.
  machine->Type("s");
  EXPECT_EQ(Pick(root + "/x", "*.DBF", true, {13, 13}), root + "/sub/inner");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Entries(shots[1]), (std::vector<std::string>{"inner.dbf", "../"}));
  // From sub, ".." leads back to the root.
  shots.clear();
  machine->Ext(Keys::Down);
  EXPECT_EQ(Pick(root + "/sub/inner", "*.DBF", true, {13, 27}), "-");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(EntryRow(shots[1], 1), "ORDERS.DBF");
  // A link to a directory is entered like one; the result names the real place.
  shots.clear();
  machine->Type("l");
  EXPECT_EQ(Pick(root + "/x", "*.DBF", true, {13, 13}), root + "/sub/inner");
  EXPECT_EQ(fs::current_path(), startDir);
}

TEST_F(FilePickerTest, ResultDropsOnlyTheExtension) {
  Touch("README");
  OpenCaller();
  machine->Type("a");
  EXPECT_EQ(Pick(root + "/x", "*.DBF", true), root + "/a.b");
  machine->Type("R");
  EXPECT_EQ(Pick(root + "/", "*", false), root + "/README");
}

TEST_F(FilePickerTest, CurrentDirectoryIsKeptAndRelativePathsStartFromIt) {
  fs::current_path(root);
  OpenCaller();
  // The path's directory part, written with backslashes, relative to here.
  EXPECT_EQ(Pick("sub\\PEOPLE", "*.DBF", false), root + "/sub/inner");
  EXPECT_EQ(fs::current_path(), fs::path(root));
  // No directory part, or one that does not exist: the current directory.
  EXPECT_EQ(Pick("", "*.DBF", false), root + "/ORDERS");
  EXPECT_EQ(Pick("nodir/PEOPLE", "*.DBF", false), root + "/ORDERS");
  EXPECT_EQ(fs::current_path(), fs::path(root));
}

TEST_F(FilePickerTest, EscapeOrNothingListedGivesMinus) {
  OpenCaller();
  EXPECT_EQ(Pick(root + "/x", "*.DBF", true, {27}), "-");
  // Nothing matches and no directories are offered: no list, no key read.
  shots.clear();
  EXPECT_EQ(Pick(root + "/x", "*.NDX", false, {}), "-");
  EXPECT_TRUE(shots.empty());
  // Directories alone are still a list.
  EXPECT_EQ(Pick(root + "/x", "*.NDX", true, {27}), "-");
  EXPECT_EQ(Entries(shots.back()).front(), "../");
}

TEST_F(FilePickerTest, WindowOfSeventeenByEightIsTheSmallestAccepted) {
  std::vector<std::pair<int16_t, std::string>> reports;
  SetErrorHandler([&](int16_t code, const std::string& text) { reports.emplace_back(code, text); });
  for (auto [x2, y2] : {std::pair{20, 12}, std::pair{21, 11}}) {
    OpenCaller(x2, y2);
    EXPECT_EQ(Pick(root + "/x", "*.DBF", false, {}), "");
    CloseWindow(caller);
  }
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], (std::pair<int16_t, std::string>{777, "Window too small for file display"}));
  OpenCaller(21, 12);
  EXPECT_EQ(Pick(root + "/x", "*.DBF", false), root + "/ORDERS");
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(FilePickerTest, UnprintableNameIsShownSafelyAndReturnedWhole) {
  const std::string odd = "b\x1B]0;x\x07.dbf";
  Touch(odd);
  OpenCaller();
  machine->Type("b");
  EXPECT_EQ(Pick(root + "/x", "*.DBF", false), root + "/b\x1B]0;x\x07");
  EXPECT_EQ(EntryRow(shots[0], 3), "b?]0;x?.dbf");
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x) {
      const int c = shots[0][y - 1][x - 1] & 0xFF;
      EXPECT_TRUE(c >= 32 && c != 127) << x << "," << y;
    }
}

TEST_F(FilePickerTest, Utf8NamesAreShownWholeInAWiderListAndFoundByTheirLetters) {
  const std::string tabell = "tabell_\xC3\xA6\xC3\xB8\xC3\xA5";  // tabell_æøå: 14 characters with .dbf
  const std::string aerlig = "\xC3\xA6rlig";                      // ærlig
  Touch(tabell + ".dbf");
  Touch(aerlig + ".dbf");
  OpenCaller();
  machine->Type("t");
  EXPECT_EQ(Pick(root + "/x", "*.DBF", false), root + "/" + tabell);
  const CellImage& shot = shots[0];
  std::string row4, row5;
  for (int x = 8; x <= 21; ++x) {
    AppendUtf8(row4, CellGlyph(shot[6 + 3][x - 1]));
    AppendUtf8(row5, CellGlyph(shot[6 + 4][x - 1]));
  }
  EXPECT_EQ(row4, tabell + ".dbf");
  EXPECT_EQ(row5, aerlig + ".dbf     ");
  // The list grew to hold it: its frame now at column 22 (interior 7..21).
  EXPECT_EQ(shot[5][21] & 0xFF, 184);
  EXPECT_EQ(shot[4][21], TakeCells()[4][21]);  // the caller's frame row untouched
  // æ typed (CP437 91h, as the keyboard delivers it) finds ærlig.
  shots.clear();
  machine->Key(0x91);
  EXPECT_EQ(Pick(root + "/x", "*.DBF", false), root + "/" + aerlig);
}

TEST_F(FilePickerTest, NameLongerThanTheCallersWindowIsCutByCharacters) {
  std::string name;
  for (int i = 0; i < 20; ++i) name += "\xC3\xB8";  // 20 times ø
  Touch(name + ".dbf");
  OpenCaller(25, 20);  // room for 25 - 5 - 4 = 16 characters
  machine->Type("\x9b");  // CP437 9Bh is ¢, found nowhere: the bar stays
  machine->Ext(Keys::End);
  EXPECT_EQ(Pick(root + "/x", "*.DBF", false), root + "/" + name);
  std::string row;
  for (int x = 8; x <= 23; ++x) AppendUtf8(row, CellGlyph(shots[0][6 + 3][x - 1]));
  std::string cut;
  for (int i = 0; i < 15; ++i) cut += "\xC3\xB8";
  EXPECT_EQ(row, cut + "~");
}

TEST_F(FilePickerTest, VanishedDirectoryBeepsAndKeepsTheList) {
  fs::create_directory(Path("gone"));
  OpenCaller();
  machine->Type("g");
  int asked = 0;
  machine->OnExhausted = [&]() -> uint8_t {
    if (asked++ == 0) {
      fs::remove(Path("gone"));
      return 13;
    }
    shots.push_back(TakeCells());
    return 27;
  };
  EXPECT_EQ(PickFile(root + "/x", "*.DBF", true), "-");
  ASSERT_EQ(machine->Tones.size(), 1u);
  EXPECT_EQ(machine->Tones[0].Frequency, 600);
  EXPECT_EQ(Entries(shots[0]), (std::vector<std::string>{"ORDERS.DBF", "a.b.dbf", "people.dbf", "../",
                                                         "Zdir/", "link/", "sub/"}));
}

TEST_F(FilePickerTest, LongDirectoryShowsItsEndWithoutScrolling) {
  std::string deep = root;
  for (int i = 0; i < 6; ++i) deep += "/level-number-" + std::to_string(i);
  fs::create_directories(deep);
  std::ofstream(deep + "/t.dbf") << "x";
  OpenCaller();
  const CellImage before = TakeCells();
  EXPECT_EQ(Pick(deep + "/t", "*.DBF", false), deep + "/t");
  const std::string line = ShotText(shots[0], 7, 19, 48);
  EXPECT_EQ(line.substr(0, 9), "Dir = ...");
  EXPECT_EQ(line.substr(48 - 17), "/level-number-5/ ");
  // The frame of the caller's window stayed where it was.
  EXPECT_EQ(shots[0][4], before[4]);
  EXPECT_EQ(shots[0][19], before[19]);
}

TEST_F(FilePickerTest, DriveTableIsEmpty) {
  BuildDriveTable();
  EXPECT_EQ(DriveCount, 0);
  for (char c : DriveTable) EXPECT_EQ(c, ' ');
}

}  // namespace
