// The main of the platform tests. With ROVANA_TERMINAL_DEMO set, the program
// is instead a tiny full-screen program on the terminal backend, so that the
// end-to-end harness (tests/e2e/rovana_pty.py) can check itself and the
// backend in a real pseudo-terminal without the application:
//   row 1 a title in yellow on blue, rows 3-5 a double-line frame, row 7
//   CP437 letters in blinking light red, row 10 "Keys:" and every key byte read.
//   Keys: q stops and exits 0; x exits 3 through exit(); b beeps; t toggles the
//   tall cursor; h toggles the cursor's visibility. On SIGTERM/SIGHUP/SIGINT
//   the hook writes "hook ran" on row 12.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/Terminal.h"

namespace {

int column_ = 7;  // where the next key code goes on row 10

void Show(int x, int y, const std::string& text, uint8_t attr) {
  for (char c : text) TheScreen().Cell(x++, y) = static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(c));
}

int RunDemo() {
  if (!TerminalStart()) {
    std::fputs("terminal demo: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  Screen& s = TheScreen();
  for (auto& row : s.Cells)
    for (ScreenCell& c : row) c = 0x1720;
  Show(1, 1, "Terminal check", 0x1E);
  Show(3, 3, "\xd5\xcd\xcd\xb8", 0x1F);
  Show(3, 4, "\xb3  \xb3", 0x1F);
  Show(3, 5, "\xd4\xcd\xcd\xbe", 0x1F);
  Show(3, 7, "\x82\x84\x81\x9c\xb0", 0x8C);
  Show(1, 10, "Keys:", 0x17);
  SetTerminationHook([] { Show(1, 12, "hook ran", 0x17); });
  for (;;) {
    s.CursorX = column_;
    s.CursorY = 10;
    const uint8_t k = PlatformReadKey();
    const std::string code = std::to_string(k) + " ";
    Show(column_, 10, code, 0x17);
    column_ += static_cast<int>(code.size());
    if (k == 'q') break;
    if (k == 'x') std::exit(3);
    if (k == 'b') PlatformTone(600, 200);
    if (k == 't') s.CursorTall = !s.CursorTall;
    if (k == 'h') s.CursorVisible = !s.CursorVisible;
  }
  TerminalStop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("ROVANA_TERMINAL_DEMO")) return RunDemo();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
