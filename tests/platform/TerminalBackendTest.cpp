// The terminal backend over plain pipes: keys in, bytes out, no terminal mode.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/Terminal.h"

namespace {

struct PipeBackend : testing::Test {
  PipeBackend() {
    pipe2(keys, O_CLOEXEC);
    // Non-blocking, so that Shown() returns once the pipe is empty instead of waiting for more.
    pipe2(shown, O_CLOEXEC | O_NONBLOCK);
    backend = std::make_unique<TerminalBackend>(TerminalTraits{}, keys[0], shown[1]);
  }
  ~PipeBackend() override {
    // The backend goes first, while the descriptors it was given are still open.
    backend.reset();
    for (int fd : {keys[0], keys[1], shown[0], shown[1]})
      if (fd >= 0) close(fd);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(keys[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string Shown() {
    std::string s;
    char buf[8192];
    for (ssize_t n; (n = read(shown[0], buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    return s;
  }
  int keys[2];
  int shown[2];
  std::unique_ptr<TerminalBackend> backend;
};

}  // namespace

TEST_F(PipeBackend, ReadKeyDeliversTheDosKeyStream) {
  // Ctrl-End arrives as one escape sequence but is delivered as two bytes, 0 and then 117, over
  // two calls. The UTF-8 pair for é becomes its single CP437 byte, 0x82.
  Type("a\x1b[1;5F\xc3\xa9");
  EXPECT_EQ(backend->ReadKey(), 'a');
  EXPECT_EQ(backend->ReadKey(), 0);
  EXPECT_EQ(backend->ReadKey(), 117);
  EXPECT_EQ(backend->ReadKey(), 0x82);
}

TEST_F(PipeBackend, LoneEscapeAfterTheWait) {
  // An escape byte may also begin a sequence, so it counts as the key only when nothing follows in
  // time. The next bytes are typed after that answer, or they would join it.
  Type("\x1b");
  EXPECT_EQ(backend->ReadKey(), 27);
  Type("\x1b\x1bOPx");  // F1 with Alt held (rxvt) is dropped whole
  EXPECT_EQ(backend->ReadKey(), 'x');
}

TEST_F(PipeBackend, RefusedCharacterRingsTheBell) {
  // The literal is split because the hex escape would otherwise take the b as another digit.
  Type("\xe2\x82\xac" "b");  // € has no CP437 form
  EXPECT_EQ(backend->ReadKey(), 'b');
  EXPECT_EQ(Shown(), "\a");
}

TEST_F(PipeBackend, ToneIsTheBellThenTheWait) {
  const auto start = std::chrono::steady_clock::now();
  backend->Tone(600, 50);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(Shown(), "\a");
}

TEST_F(PipeBackend, PresentWritesOnlyChanges) {
  Screen screen{};
  for (auto& row : screen.Cells)
    for (ScreenCell& c : row) c = 0x0720;
  backend->Present(screen);
  EXPECT_NE(Shown().find("\x1b[2J"), std::string::npos);  // a pipe has no size: 80 x 25 is assumed
  // Shown() has drained the first drawing, so whatever it finds now comes from this call.
  backend->Present(screen);
  EXPECT_EQ(Shown(), "");
}

TEST_F(PipeBackend, EndOfInputAnswersEscape) {
  // Closing the only write end gives the backend end of input; the -1 keeps the destructor from
  // closing it twice.
  close(keys[1]);
  keys[1] = -1;
  EXPECT_EQ(backend->ReadKey(), 27);
}

TEST_F(PipeBackend, TodayIsTheLocalDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const CalendarDate d = backend->Today();
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 mean January 2025.
  EXPECT_EQ(d.Year, local.tm_year + 1900);
  EXPECT_EQ(d.Month, local.tm_mon + 1);
  EXPECT_EQ(d.Day, local.tm_mday);
}

TEST(TerminalStart, RefusedWithoutATerminal) {
  // In a child, so that the test's own terminal (if any) is left alone.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Only standard input is replaced, which is enough for the refusal.
    dup2(devnull, 0);
    // _exit skips the exit handlers and buffers copied from the test program. Status 0 means that
    // the start was refused.
    _exit(TerminalStart() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
