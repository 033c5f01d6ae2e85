// Memo lines the editor wrapped are stored with their soft returns (8Dh 0Ah);
// only a word cut at the full margin goes on without one. Stored and opened
// again, the memo shows the same lines.
#include "RecordFormFixture.h"
#include "memo/MemoEditor.h"

namespace {

struct Line {
  std::string Text;  // trailing blanks dropped: what the screen shows
  uint8_t End;
  bool operator==(const Line& o) const { return Text == o.Text && End == o.End; }
};
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << "[" << l.Text << "|" << int(l.End) << "]"; }

constexpr uint8_t H = HardReturn, S = SoftReturn;

class MemoSoftReturnTest : public RecordFormTest {
 protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    MemoEditorStart();
  }
  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    for (const LineNode* n = table->MemoText.FirstLine; n; n = n->Next) lines.push_back({TrimRight(n->Text), n->LineEnd});
    return lines;
  }
  // The memo Text edited with Keys and kept with Ctrl-End; the lines the
  // editor held, and the memo's bytes in the file.
  std::vector<Line> EditAndKeep(const std::string& Text, const std::string& Keys, std::string& Bytes) {
    Make({{"NOTES", 'M', 10}}, {{"1"}}, {MemoBytes({Text})});
    table->SetMemoWidth(72);
    table->RecordGet(1);
    table->MemoGet(table->FieldGetN(1));
    keys.Then(Keys + "{CtrlEnd}");
    table->MemoText.Edit();
    const std::vector<Line> edited = Lines();
    const std::string block = table->MemoPut();
    table->FieldPutN(1, block);
    const std::string dbt = ReadFileBytes(dir.Path("T.DBT"));
    const std::size_t from = static_cast<std::size_t>(std::stoi(block)) * 512;
    Bytes = dbt.substr(from, dbt.find('\x1A', from) - from);
    return edited;
  }
};

// 72 characters ending in "dolor sit".
const std::string Lorem = "Lorem ipsum dolor sit amet, consectetur adipiscing elit sed do dolor sit";

TEST_F(MemoSoftReturnTest, WrappedLinesAreStoredWithTheirSoftReturnsAndReopenAlike) {
  ASSERT_EQ(Lorem.size(), 72u);
  std::string words;
  for (int i = 0; i < 9; ++i) words += "walking ";
  struct Case {
    const char* What;
    std::string Text, Keys;
    std::vector<Line> Edited;
    std::string Bytes;  // as stored, the terminator left out
  } cases[] = {
      {"the cursor before the last character of a full line, two letters typed: a line ending in a letter",
       Lorem, "{End}{Left}xz",
       {{Lorem.substr(0, 69) + "z", S}, {"sixt", H}},
       Lorem.substr(0, 69) + "z\x8D\nsixt"},
      {"a line ending in a blank", "", words + "and on",
       {{TrimRight(words.substr(0, 72)), S}, {"and on", H}},
       words.substr(0, 72) + "\x8D\nand on"},
      {"a line ending in a hyphen", "", std::string(66, 'a') + " well-known words",
       {{std::string(66, 'a') + " well-", S}, {"known words", H}},
       std::string(66, 'a') + " well-\x8D\nknown words"},
      {"a word cut at the margin", "", std::string(80, 'w'),
       {{std::string(72, 'w'), S}, {std::string(8, 'w'), H}},
       std::string(80, 'w')},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(EditAndKeep(c.Text, c.Keys, bytes), c.Edited) << c.What;
    EXPECT_EQ(bytes, c.Bytes) << c.What;
    table->MemoGet(table->FieldGetN(1));
    EXPECT_EQ(Lines(), c.Edited) << c.What << ": opened again";
    table->TableClose();
    table.reset();
  }
}

}  // namespace
