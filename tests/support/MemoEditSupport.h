// The memo editor on a headless machine: a store filled with lines, a run of
// Edit over a key script, and what the screen showed when the script ran out.
#pragma once
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "memo/MemoEditor.h"
#include "platform/Platform.h"
#include "support/HeadlessScreen.h"

struct EditShot {
  CellImage Cells;
  int16_t Column;
  int32_t LineNo;
  int32_t TopLine;
  int CursorX, CursorY;
  bool CursorTall;
};

class MemoEditTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    MemoEditorStart();
    memo.LineWidth = 72;
  }

  // Lines with their ends; a missing end is a hard return.
  void Load(const std::vector<std::string>& lines, const std::vector<uint8_t>& ends = {}) {
    memo.Clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      LineNode* node = memo.NewLine(static_cast<uint16_t>(memo.LineWidth));
      node->Text = lines[i];
      if (i < ends.size()) node->LineEnd = ends[i];
    }
  }
  // Lines "line 1" .. "line N".
  void LoadNumbered(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
    Load(lines);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const LineNode* n = memo.FirstLine; n; n = n->Next) t.push_back(n->Text);
    return t;
  }
  std::vector<uint8_t> Ends() const {
    std::vector<uint8_t> e;
    for (const LineNode* n = memo.FirstLine; n; n = n->Next) e.push_back(n->LineEnd);
    return e;
  }
  std::string AllText() const {
    std::string s;
    for (const std::string& t : Texts()) s += t;
    return s;
  }

  // Runs Edit over the queued keys. Each time the script runs dry the screen
  // and the cursor are recorded, and Ctrl-End is pressed (which, read by the
  // help window, only closes it).
  void Run() {
    machine->OnExhausted = [this] {
      const Screen& s = TheScreen();
      shots.push_back({TakeCells(), memo.Column, memo.CurrentLineNo, memo.TopLine, s.CursorX, s.CursorY,
                       s.CursorTall});
      machine->Keys.push_back(Keys::CtrlEnd);
      return uint8_t{0};
    };
    memo.Edit();
  }
  const EditShot& Shot() const { return shots.front(); }

  // Row Y of a shot as text, trailing blanks dropped.
  static std::string ShotRow(const EditShot& shot, int y, int x = 1, int count = ScreenColumns) {
    std::string s;
    for (int i = 0; i < count && x + i <= ScreenColumns; ++i) s += static_cast<char>(shot.Cells[y - 1][x + i - 1] & 0xFF);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  MemoEditor memo;
  std::vector<EditShot> shots;
};
