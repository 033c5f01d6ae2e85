/*
 * Drives the memo editor with reproducible pseudo-random keys. Whenever the key queue runs dry, a
 * callback checks the state left by the previous key, then supplies the next one. Edit runs until
 * that callback queues Ctrl-End, after a fixed number of steps or a failed check.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "memo/MemoEditor.h"
#include "support/MemoEditSupport.h"

namespace {

// Long runs of mixed keys from fixed seeds. Before every key the store must
// be a sound list, the current line on the window, and the window must show
// exactly the lines from TopLine on.
class MemoRandomTest : public MemoEditTest {
 protected:
  void CheckState(int step) {
    int32_t n = 0;
    const LineNode* prev = nullptr;
    bool currentFound = false;
    for (const LineNode* node = memo.FirstLine; node; prev = node, node = node->Next) {
      ++n;
      ASSERT_EQ(node->Prev, prev) << step;
      if (node == memo.CurrentLine) {
        ASSERT_EQ(n, memo.CurrentLineNo) << step;
        currentFound = true;
      }
      ASSERT_LE(static_cast<int>(node->Text.size()), memo.LineWidth + 3) << step;
    }
    ASSERT_EQ(n, memo.LineCount) << step;
    // Without this, a CurrentLine outside the list would slip by, as the number check above runs
    // only on a match.
    ASSERT_TRUE(currentFound) << step;
    const int32_t row = memo.CurrentLineNo - memo.TopLine + 1;
    ASSERT_GE(row, 1) << step;
    ASSERT_LE(row, memo.PageRows) << step;
    ASSERT_EQ(TheScreen().CursorY, row) << step;
    const LineNode* line = memo.FirstLine;
    for (int32_t i = 1; i < memo.TopLine; ++i) line = line->Next;
    // Past the last line the pointer stays null, so the remaining rows must be blank.
    for (int y = 1; y <= 22; ++y, line = line ? line->Next : nullptr) {
      std::string shown = HeadlessMachine::Row(y);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      // Screen rows are padded with blanks, so trailing blanks in the text can't be compared.
      std::string want = line ? line->Text : "";
      while (!want.empty() && want.back() == ' ') want.pop_back();
      ASSERT_EQ(shown, want) << "step " << step << " row " << y;
    }
  }
};

TEST_F(MemoRandomTest, KeysKeepStoreAndWindowInStep) {
  memo.LineWidth = 20;  // short lines: many wraps
  const std::vector<uint8_t> extended = {Keys::Home, Keys::End,  Keys::Left, Keys::Right, Keys::Up,
                                         Keys::Down, Keys::PgUp, Keys::PgDn, Keys::Del,   Keys::Ins};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    // Every fourth seed starts with no numbered lines; seed 5 loads 25.
    LoadNumbered(static_cast<int>(seed % 4 == 0 ? 0 : 20 + seed));
    int step = 0;
    int burst = 0;  // Up or Down keys still to come in a row, to reach the window's edges
    uint8_t burstKey = 0;
    machine->OnExhausted = [&]() -> uint8_t {
      CheckState(step);
      // A failed ASSERT leaves only CheckState, so the failure is polled here to end Edit.
      if (::testing::Test::HasFatalFailure() || ++step > 1500) {
        // An extended key is two bytes: the returned 0, then the queued code.
        machine->Keys.push_back(Keys::CtrlEnd);
        return 0;
      }
      if (burst > 0) {
        --burst;
        machine->Keys.push_back(burstKey);
        return 0;
      }
      const unsigned pick = random() % 100;
      // A pick below 3 still types its character first; the burst of 0 to 29 keys follows.
      if (pick < 3) {
        burst = static_cast<int>(random() % 30);
        burstKey = pick < 2 ? Keys::Down : Keys::Up;
      }
      // The blank is tested first: 10 gives a blank, 11 a hyphen, 12 an 'm'.
      if (pick < 55) return static_cast<uint8_t>(pick % 5 == 0 ? ' ' : pick % 11 == 0 ? '-' : 'a' + pick % 26);
      if (pick < 90) {
        machine->Keys.push_back(extended[random() % extended.size()]);
        return 0;
      }
      return pick < 95 ? Keys::Enter : pick < 99 ? Keys::Backspace : Keys::CtrlY;
    };
    memo.Edit();
    ASSERT_FALSE(HasFatalFailure()) << "seed " << seed;
    EXPECT_FALSE(EscapePressed);
  }
}

}  // namespace
