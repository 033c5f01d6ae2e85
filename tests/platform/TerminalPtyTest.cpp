// The terminal backend in a real pseudo-terminal: raw mode and its restoring
// on every way out, keys, size changes, termination by signal.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "PtyChild.h"
#include "platform/Platform.h"
#include "platform/Terminal.h"

namespace {

// True only when echo and line mode are both off. Cooked wants both on, so a half restored mode
// satisfies neither.
bool Raw(const termios& t) { return (t.c_lflag & (ECHO | ICANON)) == 0; }
bool Cooked(const termios& t) { return (t.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON); }

// Writes straight into the screen's cells with attribute 1Eh, yellow on blue. Nothing is presented
// here: a later key read, PlatformPresent or TerminalStop has to bring the text to the terminal.
// The cast to uint8_t keeps a byte above 7Fh from being sign-extended over the attribute.
void Show(int x, int y, const std::string& text) {
  for (char c : text) TheScreen().Cell(x++, y) = static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c));
}

// Starts the terminal, shows a word, reports "ready", then reports every key
// byte read until 'q'.
int EchoKeys() {
  // The return value becomes the child's exit status, so 10 tells a failed start from the 0 and 3
  // the tests expect.
  if (!TerminalStart()) return 10;
  Show(1, 1, "hello");
  PtyChild::Report("ready");
  // An extended key comes as two reads and so makes two reports, 0 and then its code. The 'q'
  // itself is not reported.
  for (int k; (k = PlatformReadKey()) != 'q';) PtyChild::Report(std::to_string(k));
  return 0;
}

// Show the cursor, go to row 25, column 1, then start a new line, so that a shell prompt comes
// below the picture.
constexpr const char* kFarewell = "\x1b[?25h\x1b[25;1H\r\n";

// The size test must come first: with a shorter s the unsigned subtraction would wrap and compare
// would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(TerminalPty, RawWhileRunningRestoredAtExitWithTheScreenLeftStanding) {
  PtyChild child(EchoKeys);
  ASSERT_EQ(child.NextReport(), "ready");
  EXPECT_TRUE(Raw(child.SlaveMode()));
  child.Send("\x1b[A");
  EXPECT_EQ(child.NextReport(), "0");
  EXPECT_EQ(child.NextReport(), "72");
  child.Send("\x1b");
  EXPECT_EQ(child.NextReport(), "27");
  child.Send("\xc3\xa4");
  EXPECT_EQ(child.NextReport(), "132");
  // Ctrl-C is a key of the program's (it leaves with the save question), not
  // the terminal's interrupt.
  child.Send("\x03" "q");
  EXPECT_EQ(child.NextReport(), "3");
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Cooked(child.SlaveMode()));
  EXPECT_NE(child.Output.find("hello"), std::string::npos);
  EXPECT_TRUE(EndsWith(child.Output, kFarewell)) << testing::PrintToString(child.Output.substr(child.Output.size() - 40));
}

// The child leaves by std::exit without calling TerminalStop. Status 3 also shows that the
// restoring leaves the exit code alone.
TEST(TerminalPty, ExitWithoutStopRestoresThroughAtexit) {
  PtyChild child([] {
    if (!TerminalStart()) return 10;
    Show(1, 1, "bye");
    PlatformReadKey();
    std::exit(3);
  });
  child.Send("x");
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_TRUE(Cooked(child.SlaveMode()));
  EXPECT_NE(child.Output.find("bye"), std::string::npos);
  EXPECT_TRUE(EndsWith(child.Output, kFarewell));
}

// No key read follows the change, so TerminalStop itself must present the cells before it gives up
// the screen.
TEST(TerminalPty, ScreenChangedAfterTheLastKeyIsShownAtStop) {
  PtyChild child([] {
    if (!TerminalStart()) return 10;
    PlatformReadKey();
    Show(1, 25, "last words");
    TerminalStop();
    return 0;
  });
  child.Send("x");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_NE(child.Output.find("last words"), std::string::npos);
}

// Each way a termination signal comes: the hook runs in the program's flow,
// its own key reads answer ESC at once, the terminal is put back and the
// process ends by the signal.
TEST(TerminalPty, TerminationRunsTheHookThenEndsByTheSignal) {
  struct Case {
    const char* Name;
    int Signal;
    std::function<void(PtyChild&)> Cause;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, [](PtyChild& c) { kill(c.Pid, SIGTERM); }},
      {"SIGHUP", SIGHUP, [](PtyChild& c) { kill(c.Pid, SIGHUP); }},
      {"SIGINT", SIGINT, [](PtyChild& c) { kill(c.Pid, SIGINT); }},
  };
  for (const Case& k : cases) {
    PtyChild child([] {
      if (!TerminalStart()) return 10;
      SetTerminationHook([] {
        Show(1, 2, "closing");
        PtyChild::Report("hook " + std::to_string(PlatformReadKey()));
      });
      PtyChild::Report("ready");
      for (;;) PlatformReadKey();
    });
    ASSERT_EQ(child.NextReport(), "ready") << k.Name;
    k.Cause(child);
    const int status = child.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == k.Signal) << k.Name << " " << status;
    EXPECT_EQ(child.NextReport(), "hook 27") << k.Name;
    EXPECT_TRUE(Cooked(child.SlaveMode())) << k.Name;
    EXPECT_NE(child.Output.find("closing"), std::string::npos) << k.Name;
    EXPECT_TRUE(EndsWith(child.Output, kFarewell)) << k.Name;
  }
}

TEST(TerminalPty, TerminalGoingAwayRunsTheHook) {
  PtyChild child([] {
    if (!TerminalStart()) return 10;
    SetTerminationHook([] { PtyChild::Report("hook"); });
    PtyChild::Report("ready");
    for (;;) PlatformReadKey();
  });
  ASSERT_EQ(child.NextReport(), "ready");
  // Closing the master side hangs up the terminal, which the child sees as SIGHUP. No terminal is
  // left to check, so only the report and the status count.
  child.CloseMaster();
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  EXPECT_EQ(child.NextReport(), "hook");
}

TEST(TerminalPty, FatalSignalPutsTheTerminalBack) {
  PtyChild child([] {
    if (!TerminalStart()) return 10;
    Show(1, 1, "crash");
    // Presented explicitly, since no key read comes before the abort.
    PlatformPresent();
    PtyChild::Report("ready");
    // abort runs no atexit handlers, so the restoring must hang on the signal itself, and the
    // process must still end by SIGABRT.
    std::abort();
  });
  ASSERT_EQ(child.NextReport(), "ready");
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  EXPECT_TRUE(Cooked(child.SlaveMode()));
  EXPECT_TRUE(EndsWith(child.Output, kFarewell));
}

TEST(TerminalPty, SmallTerminalShowsTheNoticeUntilEnlarged) {
  // 60 columns by 20 rows, too small both ways. EchoKeys writes "hello" only once, so its
  // appearance after the resize shows that the cells were kept while the notice stood.
  PtyChild child(EchoKeys, 60, 20);
  ASSERT_EQ(child.NextReport(), "ready");
  EXPECT_TRUE(child.WaitForOutput("Please enlarge the terminal to at least 80 x 25"));
  EXPECT_EQ(child.Output.find("hello"), std::string::npos);
  child.Resize(100, 30);
  EXPECT_TRUE(child.WaitForOutput("hello"));
  child.Send("q");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalPty, ResumedAfterAStopSetsRawModeAgainAndRedraws) {
  PtyChild child(EchoKeys);
  ASSERT_EQ(child.NextReport(), "ready");
  ASSERT_TRUE(child.WaitForOutput("hello"));
  const termios raw = child.SlaveMode();
  // SIGSTOP cannot be caught, so the program gets no chance to prepare; everything must be set
  // right after SIGCONT.
  kill(child.Pid, SIGSTOP);
  ASSERT_TRUE(WIFSTOPPED(child.Wait(true)));
  termios cooked = raw;  // what a shell does meanwhile
  cooked.c_lflag |= ECHO | ICANON;
  child.SetSlaveMode(cooked);
  // The search below starts at this offset, otherwise the "hello" of the first drawing would
  // satisfy it.
  const size_t seen = child.Output.size();
  kill(child.Pid, SIGCONT);
  EXPECT_TRUE(child.WaitForOutput("hello", seen));
  EXPECT_TRUE(Raw(child.SlaveMode()));
  child.Send("q");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalPty, CtrlZSuspendsWithTheTerminalPutBack) {
  // The child leads its own session, so the stop of its orphaned process group
  // is dropped by the kernel: the program must carry on in raw mode and redraw.
  PtyChild child(EchoKeys);
  ASSERT_EQ(child.NextReport(), "ready");
  ASSERT_TRUE(child.WaitForOutput("hello"));
  const size_t seen = child.Output.size();
  child.Send("\x1a");
  EXPECT_TRUE(child.WaitForOutput("hello", seen));
  // A key sent after the redraw proves that reading goes on: 'a' is 97.
  child.Send("a");
  EXPECT_EQ(child.NextReport(), "97");
  EXPECT_TRUE(Raw(child.SlaveMode()));
  child.Send("q");
  EXPECT_EQ(child.Wait(), 0);
}
