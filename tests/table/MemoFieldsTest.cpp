// Memo fields: loading with re-wrapping, storing in place or at the end, and
// the bytes of the DBT.
#include "support/CodePageInUse.h"
#include "support/TableTestBase.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

struct Line {
  std::string text;
  uint8_t end;
  bool operator==(const Line& o) const { return text == o.text && end == o.end; }
};
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << "[" << l.text << "|" << int(l.end) << "]"; }

constexpr uint8_t H = HardReturn, S = SoftReturn;

class MemoFields : public TableTestBase {
 protected:
  // A table NAME C10, NOTES M10 with one record per memo (memos as raw bytes).
  void Make(const std::vector<std::string>& Memos) {
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
    const auto blocks = WriteDbt(Base() + ".DBT", Memos);
    for (std::size_t i = 0; i < Memos.size(); ++i) f.Add({"R" + std::to_string(i + 1), std::to_string(blocks[i])});
    f.Write(Base() + ".DBF");
    t = Open();
  }
  std::vector<Line> Load(int32_t Record, int16_t Width) {
    t->SetMemoWidth(Width);
    t->RecordGet(Record);
    t->MemoGet(t->FieldGetN(2));
    return Lines();
  }
  std::vector<Line> Lines() {
    std::vector<Line> lines;
    for (const LineNode* n = t->MemoText.FirstLine; n; n = n->Next) lines.push_back({n->Text, n->LineEnd});
    return lines;
  }
  void SetText(const std::vector<Line>& Lines) {
    t->MemoText.Clear();
    for (const Line& l : Lines) {
      LineNode* n = t->MemoText.NewLine(72);
      n->Text = l.text;
      n->LineEnd = l.end;
    }
  }
  std::string Dbt() { return ReadFileBytes(Base() + ".DBT"); }
  uint32_t NextFree() { return GetLE32(reinterpret_cast<const uint8_t*>(Dbt().data())); }
  std::unique_ptr<dBaseFile> t;
};

TEST_F(MemoFields, BlankOrZeroFieldGivesEmptyStoreAndReadsNothing) {
  Make({MemoBytes({"x"})});
  for (const char* text : {"          ", "         0", "abc", "-5", "99999999999"}) {
    t->MemoGet(text);
    EXPECT_EQ(t->MemoText.FirstLine, nullptr) << text;
    EXPECT_EQ(t->MemoBlock, 0) << text;
    EXPECT_EQ(t->MemoBlockCount, 0) << text;
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MemoFields, ParagraphsWrapAfterTheLastBlankOrHyphen) {
  Make({MemoBytes({"aaaa bbbb cccc", "well-known words", "abcdefghijklmno", "short"})});
  EXPECT_EQ(Load(1, 10), (std::vector<Line>{{"aaaa bbbb ", S},
                                            {"cccc", H},
                                            {"well-known ", S},  // a blank just past the margin stays on the line
                                            {"words", H},
                                            {"abcdefghij", S},
                                            {"klmno", H},
                                            {"short", H}}));
  EXPECT_EQ(t->MemoBlockCount, 1);
  EXPECT_EQ(t->MemoText.LineCount, 7);
  EXPECT_EQ(t->MemoText.CurrentLineNo, 7);
}

TEST_F(MemoFields, RewrapsAt72And50Columns) {
  std::string paragraph;
  for (int i = 0; paragraph.size() < 300; ++i) paragraph += "word" + std::to_string(i) + (i % 7 == 6 ? "-" : " ");
  Make({MemoBytes({paragraph, "end"})});
  for (int16_t width : {72, 50}) {
    const auto lines = Load(1, width);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const Line& l = lines[i];
      EXPECT_LE(static_cast<int>(l.text.size()), width);
      EXPECT_EQ(l.end, i + 2 < lines.size() ? S : H) << i;
      if (i + 2 < lines.size()) {
        EXPECT_TRUE(l.text.back() == ' ' || l.text.back() == '-') << l.text;
      }
      joined += l.text;
    }
    EXPECT_EQ(joined, paragraph.substr(0, joined.size()));
    EXPECT_EQ(TrimRight(joined), TrimRight(paragraph));
    EXPECT_EQ(lines.back(), (Line{"end", H}));
  }
}

TEST_F(MemoFields, SoftReturnsJoinAgain) {
  Make({"aaaa bbbb \x8D\ncccc\x1A", "aaaa\x8D\nbbbb\x1A", "well-\x8D\nknown\x1A", "\x8D\nx\x1A"});
  EXPECT_EQ(Load(1, 72), (std::vector<Line>{{"aaaa bbbb cccc", H}}));
  EXPECT_EQ(Load(2, 72), (std::vector<Line>{{"aaaa bbbb", H}}));
  EXPECT_EQ(Load(3, 72), (std::vector<Line>{{"well-known", H}}));
  EXPECT_EQ(Load(4, 72), (std::vector<Line>{{"x", H}}));
}

TEST_F(MemoFields, TrailingLineEndAndLoneTerminatorLeaveNoEmptyLine) {
  Make({"one\r\ntwo\r\n\x1A", std::string("\x1A", 1), "\r\n\x1A"});
  EXPECT_EQ(Load(1, 72), (std::vector<Line>{{"one", H}, {"two", H}}));
  EXPECT_TRUE(Load(2, 72).empty());
  EXPECT_EQ(t->MemoBlockCount, 1);
  EXPECT_EQ(Load(3, 72), (std::vector<Line>{{"", H}}));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MemoFields, ReadingStopsAtFirstTerminator) {
  Make({std::string("abc\x1Axyz\x1A\x1A"), MemoBytes({"next"})});
  EXPECT_EQ(Load(1, 72), (std::vector<Line>{{"abc", H}}));
}

// Memos as other programs write them, opened and kept without an edit: the
// text comes back the same (only soft returns may come or go), and a second
// keep writes the very bytes of the first.
TEST_F(MemoFields, OpenAndKeepLosesNothing) {
  struct Case {
    const char* what;
    std::string memo;  // as the file holds it, terminator included
    std::string kept;  // the text bytes after one keep, before the 1Ah 1Ah
  } cases[] = {
      {"a hyphen just past the margin", std::string(67, 'a') + " well-known words\x1A",
       std::string(67, 'a') + " well-\x8D\nknown words"},
      {"blank lines at the end", "text\r\n\r\n\r\n\x1A", "text\r\n\r\n\r\n"},
      {"a run of blanks at the margin", std::string(72, 'b') + "   c\x1A", std::string(72, 'b') + " \x8D\n  c"},
      {"lone line feeds", "first\nsecond\r\nthird\n\x1A", "first\nsecond\r\nthird\n"},
      {"a word longer than the line", std::string(150, 'w') + " end\x1A", std::string(150, 'w') + " end"},
  };
  for (const Case& c : cases) {
    Make({c.memo});
    const auto loaded = Load(1, 72);
    std::string text;
    for (const Line& l : loaded) text += l.text + (l.end == S ? "" : "|");
    EXPECT_EQ(t->MemoPut(), "         1") << c.what;
    EXPECT_EQ(Dbt().substr(512, c.kept.size() + 3), c.kept + "\x1A\x1A" + std::string(1, '\0')) << c.what;
    const std::string first = Dbt();
    const auto again = Load(1, 72);
    std::string textAgain;
    for (const Line& l : again) textAgain += l.text + (l.end == S ? "" : "|");
    EXPECT_EQ(textAgain, text) << c.what;
    t->MemoPut();
    EXPECT_EQ(Dbt(), first) << c.what;
    t.reset();
  }
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

// A memo whose blocks hold no terminator (filled with 00h) ends at the first
// 00h: it is not read on into the next memo, and keeping it stores it at the
// end of the file, never over the next memo's blocks.
TEST_F(MemoFields, AMemoWithoutTerminatorNeverRunsIntoTheNext) {
  Make({"abc", MemoBytes({"next memo"})});
  const std::string before = Dbt();
  EXPECT_EQ(Load(1, 72), (std::vector<Line>{{"abc", H}}));
  EXPECT_EQ(t->MemoBlockCount, 0);
  EXPECT_EQ(t->MemoPut(), "         3");
  const std::string after = Dbt();
  EXPECT_EQ(after.substr(4, 3 * 512 - 4), before.substr(4));  // blocks 1 and 2 as they were
  EXPECT_EQ(after.substr(3 * 512), std::string("abc\x1A\x1A") + std::string(507, '\0'));
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(after.data())), 4u);
  EXPECT_EQ(Load(2, 72), (std::vector<Line>{{"next memo", H}}));
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MemoFields, LoadAndStoreWithoutEditKeepsParagraphs) {
  const std::string stored = "aaaa bbbb \x8D\ncccc\r\nsecond paragraph\x1A\x1A";
  Make({stored});
  Load(1, 10);
  EXPECT_EQ(t->MemoPut(), "         1");
  const std::string rewrapped = "aaaa bbbb \x8D\ncccc\r\nsecond \x8D\nparagraph\x1A\x1A";
  EXPECT_EQ(Dbt().substr(512, rewrapped.size()), rewrapped);
  EXPECT_EQ(Load(1, 72), (std::vector<Line>{{"aaaa bbbb cccc", H}, {"second paragraph", H}}));
}

TEST_F(MemoFields, StoredMemoEndsInTwoTerminatorsAndZeros) {
  Make({MemoBytes({"old"})});
  Load(1, 72);
  SetText({{"first", H}, {"wrapped ", S}, {"last", H}});
  EXPECT_EQ(t->MemoPut(), "         1");
  const std::string block = Dbt().substr(512, 512);
  const std::string text = "first\r\nwrapped \x8D\nlast\x1A\x1A";
  EXPECT_EQ(block.substr(0, text.size()), text);
  EXPECT_EQ(block.substr(text.size()), std::string(512 - text.size(), '\0'));
}

TEST_F(MemoFields, ShrinkingOrSameSizeStaysGrowingMovesToTheEnd) {
  Make({MemoBytes({std::string(600, 'a')}), MemoBytes({"second"})});
  EXPECT_EQ(Load(1, 72).size(), 9u);
  EXPECT_EQ(t->MemoBlockCount, 2);
  // Shrinks: same block.
  SetText({{"short", H}});
  EXPECT_EQ(t->MemoPut(), "         1");
  EXPECT_EQ(NextFree(), 4u);
  // Same blocks again (read back: 1 block, still fits).
  Load(1, 72);
  EXPECT_EQ(t->MemoBlockCount, 1);
  SetText({{std::string(400, 'b'), H}});
  EXPECT_EQ(t->MemoPut(), "         1");
  // Grows past its block: to the end, block 0 names the new size.
  Load(1, 72);
  SetText({{std::string(700, 'c'), H}});
  EXPECT_EQ(t->MemoPut(), "         4");
  EXPECT_EQ(NextFree(), 6u);
  EXPECT_EQ(Dbt().size(), 6u * 512);
  EXPECT_EQ(t->MemoBlock, 4);
  EXPECT_EQ(t->MemoBlockCount, 2);
  // The other memo is untouched.
  EXPECT_EQ(Load(2, 72), (std::vector<Line>{{"second", H}}));
}

TEST_F(MemoFields, BlockBoundary) {
  struct Case {
    std::size_t length;  // text bytes, line ends included
    std::size_t blocks;
  } cases[] = {{509, 1}, {510, 1}, {511, 2}, {512, 2}, {1022, 2}, {1023, 3}};
  for (const Case& c : cases) {
    Make({MemoBytes({"x"})});
    t->MemoGet("");  // a new memo
    SetText({{std::string(c.length, 'z'), H}});
    EXPECT_EQ(t->MemoPut(), "         2") << c.length;
    EXPECT_EQ(t->MemoBlockCount, static_cast<int16_t>(c.blocks)) << c.length;
    const std::string dbt = Dbt();
    ASSERT_EQ(dbt.size(), (2 + c.blocks) * 512) << c.length;
    EXPECT_EQ(NextFree(), 2 + c.blocks);
    EXPECT_EQ(dbt.substr(1024 + c.length, 2), "\x1A\x1A") << c.length;
    t->RecordGet(1);
    t->MemoGet("2");
    std::string all;
    for (const Line& l : Lines()) all += l.text;
    EXPECT_EQ(all, std::string(c.length, 'z'));
    t.reset();
  }
}

TEST_F(MemoFields, EmptyStoreWritesOneTerminatorBlock) {
  Make({MemoBytes({"x"})});
  t->MemoGet("");
  EXPECT_EQ(t->MemoPut(), "         2");
  EXPECT_EQ(Dbt().substr(1024, 4), std::string("\x1A\x1A\0\0", 4));
  EXPECT_TRUE(Load(1, 72).size() == 1);
}

TEST_F(MemoFields, MemoWithoutTerminatorEndsAtEndOfFile) {
  Make({MemoBytes({"x"})});
  // Block 2 runs to the end of the file (a partial block) without 1Ah.
  std::string dbt = Dbt() + std::string(512, 'q') + "tail";
  WriteFileBytes(Base() + ".DBT", dbt);
  t.reset();
  t = Open();
  t->SetMemoWidth(72);
  t->MemoGet("2");
  std::string all;
  for (const LineNode* n = t->MemoText.FirstLine; n; n = n->Next) all += n->Text;
  EXPECT_EQ(all, std::string(512, 'q') + "tail");
  EXPECT_EQ(t->MemoBlockCount, 0);  // not whole: storing it never writes in place
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MemoFields, MemoBeyondTheFileIsReported) {
  Make({MemoBytes({"x"})});
  t->MemoGet("        77");
  EXPECT_EQ(t->MemoText.FirstLine, nullptr);
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 100);
}

TEST_F(MemoFields, MemoWidthIsKeptWithinItsRange) {
  Make({MemoBytes({"x"})});
  t->SetMemoWidth(72);
  EXPECT_EQ(t->MemoText.LineWidth, 72);
  t->SetMemoWidth(0);
  EXPECT_EQ(t->MemoText.LineWidth, 1);
  t->SetMemoWidth(1000);
  EXPECT_EQ(t->MemoText.LineWidth, 252);
}

}  // namespace

namespace {
// "č" is C4 8D in UTF-8: its second byte is the soft return's.
const std::string Cz = "\xc4\x8d";
}  // namespace

TEST_F(MemoFields, Utf8MemoKeepsItsCharactersAndWrapsByCharacters) {
  CodePageInUse page("UTF-8");
  std::string word;
  for (int i = 0; i < 12; ++i) word += Cz;  // twelve characters, 24 bytes
  Make({MemoBytes({Cz + "aj " + word, "x"}), "a\x8D\n" + Cz + "\x1A"});
  // The 8Dh inside each character is the character's; the line wraps after
  // 10 characters, between characters.
  EXPECT_EQ(Load(1, 10), (std::vector<Line>{{Cz + "aj ", S},
                                            {word.substr(0, 20), S},
                                            {word.substr(20), H},
                                            {"x", H}}));
  // A soft return between characters still joins the lines.
  EXPECT_EQ(Load(2, 72), (std::vector<Line>{{"a " + Cz, H}}));
  // At 72 characters the paragraph is one line, and it is stored as it was read.
  EXPECT_EQ(Load(1, 72), (std::vector<Line>{{Cz + "aj " + word, H}, {"x", H}}));
  const std::string before = Dbt();
  t->MemoPut();
  EXPECT_EQ(Dbt(), before);
}
