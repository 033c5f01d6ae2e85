// A memo kept with Ctrl-End stays kept when the save question is answered N:
// the record's other changes are dropped, its memo field names the new text,
// whether the memo fitted its blocks or grew out of them.
#include "AppSession.h"
#include "memo/MemoEditor.h"

namespace {

class MemoKeptTest : public AppSessionTest {
 protected:
  // NAME C(5), NOTES M(10): record 1 with the memo "Hello there" in block 1.
  void MakeWithMemo() {
    DbfFixture fixture;
    fixture.Version = 0x83;
    fixture.Fields = {{"NAME", 'C', 5}, {"NOTES", 'M', 10}};
    fixture.Add({"Ann", "1"});
    fixture.Add({"Bob", ""});
    fixture.Write(dir.Path("T.DBF"));
    WriteDbt(dir.Path("T.DBT"), {MemoBytes({"Hello there"})});
  }
  // The text of the memo the record's field names, its soft returns left out.
  std::string MemoOf(const std::string& Record) {
    const std::string dbt = FileBytes("T.DBT");
    const std::size_t from = static_cast<std::size_t>(std::stoi(Record.substr(6, 10))) * 512;
    std::string text = dbt.substr(from, dbt.find('\x1A', from) - from);
    for (std::size_t at; (at = text.find("\x8D\n")) != std::string::npos;) text.erase(at, 2);
    return TrimRight(text);
  }
};

TEST_F(MemoKeptTest, NoToTheSaveQuestionKeepsTheMemoAndDropsTheOtherFields) {
  std::string words;
  for (int i = 0; i < 80; ++i) words += "walking ";
  struct Case {
    const char* What;
    std::string Typed;  // after the memo's text
    const char* Block;  // the memo field afterwards
  } cases[] = {
      {"a memo that fits its block", " again", "         1"},
      {"a memo that grows out of its block", " " + words, "         2"},
  };
  for (const Case& c : cases) {
    MakeWithMemo();
    keys.Then("x").Then("{Enter}");  // the banner, then Edit
    keys.Then("Zed{Enter}y").Then("{End}" + c.Typed + "{CtrlEnd}").Then("{Esc}");
    keys.Then("n", [] { EXPECT_NE(Row(10).find("Save before exit?"), std::string::npos); });
    keys.Then("{End}{Enter}");
    EXPECT_EQ(Run(), 0) << c.What;
    EXPECT_TRUE(keys.Done()) << c.What;
    const std::string record = Records()[0];
    EXPECT_EQ(record.substr(0, 16), std::string(" Ann  ") + c.Block) << c.What;
    EXPECT_EQ(MemoOf(record), TrimRight("Hello there" + c.Typed)) << c.What;
    EXPECT_EQ(Records()[1], " Bob            ") << c.What;
  }
}

}  // namespace
