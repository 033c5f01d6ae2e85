#include "platform/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/Keyboard.h"
#include "platform/TerminalMode.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<TerminalBackend> started_;  // the backend of TerminalStart
bool active_ = false;                       // started and not yet stopped
bool terminating_ = false;                  // the termination hook is running
std::function<void()> hook_;

// Milliseconds left until End, never negative.
int Remaining(Clock::time_point End) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(End - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

// Ends the program for Signal from the program's own flow: the hook, then the
// terminal put back, then the signal's default action. Key reads made by the
// hook answer ESC (see ReadKey).
[[noreturn]] void FinishBySignal(int Signal) {
  terminating_ = true;
  TerminalMode::MarkTerminating();
  if (hook_) hook_();
  TerminalStop();
  TerminalMode::DieBySignal(Signal);
}

// Ends the program at the user's word where the screen cannot ask (the
// terminal too small): the hook, the terminal put back, status 0.
[[noreturn]] void FinishByUser() {
  terminating_ = true;
  TerminalMode::MarkTerminating();
  if (hook_) hook_();
  TerminalStop();
  std::fflush(nullptr);
  _exit(0);
}

constexpr int CtrlQ = 17;

}  // namespace

// The terminal's bytes for the key decoder. While it waits it also watches the
// self-pipe of the signal handlers and lets the backend deal with what came.
class TerminalBackend::Input : public ByteSource {
 public:
  Input(TerminalBackend& Owner, int Fd) : owner_(Owner), fd_(Fd) {}

  int Next(int TimeoutMs) override {
    if (pos_ < len_) return buf_[pos_++];
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
    for (;;) {
      // Checked before the wait too: a present may have emptied the self-pipe
      // of a signal it was not allowed to act on.
      if (TerminalMode::Pending()) owner_.Service(true);
      if (TimeoutMs < 0 && owner_.ResizeWaiting()) return Wake;
      pollfd fds[2] = {{fd_, POLLIN, 0}, {TerminalMode::WakeFd(), POLLIN, 0}};
      const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
      const int r = poll(fds, count, TimeoutMs < 0 ? -1 : Remaining(end));
      if (r < 0) {
        if (errno == EINTR) continue;
        return End;
      }
      if (TerminalMode::Pending() || (count == 2 && (fds[1].revents & POLLIN))) {
        owner_.Service(true);
        // A new size breaks off the wait for a key, so that the screen is
        // laid out again at once.
        if (TimeoutMs < 0 && owner_.ResizeWaiting()) return Wake;
        continue;
      }
      if (r == 0) return Timeout;
      if (fds[0].revents) {
        const ssize_t got = read(fd_, buf_, sizeof buf_);
        if (got > 0) {
          len_ = static_cast<int>(got);
          pos_ = 1;
          return buf_[0];
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return End;  // end of input or a hung-up terminal
      }
    }
  }

 private:
  TerminalBackend& owner_;
  int fd_;
  uint8_t buf_[256];
  int pos_ = 0;
  int len_ = 0;
};

std::string EmergencyFarewell(const TerminalTraits& Traits) {
  const std::string reset = std::string("\x1b[0m") + (Traits.LinuxConsole ? "\x1b[?0c" : "\x1b[0 q") + "\x1b[?25h";
  return reset + (Traits.AlternateScreen ? "\x1b[?1049l" : "\x1b[25;1H\r\n");
}

TerminalBackend::TerminalBackend(const TerminalTraits& Traits, int InFd, int OutFd)
    : traits_(Traits),
      in_(InFd),
      out_(OutFd),
      display_(Traits, [this](const std::string& bytes) { Send(bytes); }),
      input_(std::make_unique<Input>(*this, InFd)),
      decoder_(*input_, Traits.Utf8) {
  LearnSize();
}

TerminalBackend::~TerminalBackend() = default;

// Everything in one write where the terminal takes it; the rest follows.
void TerminalBackend::Send(const std::string& Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = write(out_, Bytes.data() + done, Bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // the terminal is gone; nothing to be done
    }
  }
}

void TerminalBackend::LearnSize() {
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) != 0) return display_.Resize(0, 0);
  display_.Resize(ws.ws_col, ws.ws_row);
  if (!follow_ || display_.TooSmall()) return;  // too small: the screen keeps its size behind the notice
  Screen& screen = TheScreen();
  const int columns = screen.Columns, rows = screen.Rows;
  SetScreenSize(ws.ws_col, ws.ws_row);
  if (screen.Columns != columns || screen.Rows != rows) resized_ = true;
}

void TerminalBackend::FollowSize() {
  follow_ = true;
  LearnSize();
  resized_ = false;  // the first size is the screen's from the start
}

void TerminalBackend::Service(bool AllowTermination) {
  if (!TerminalMode::Active()) return;
  TerminalMode::DrainWake();
  bool redraw = false;
  if (TerminalMode::TakeContinue()) {
    display_.Invalidate();  // the shell has written over the screen meanwhile
    redraw = true;
  }
  if (TerminalMode::TakeResize() || redraw) {
    LearnSize();
    redraw = true;
  }
  if (redraw && last_) display_.Present(*last_);
  if (AllowTermination && !terminating_)
    if (const int sig = TerminalMode::PendingTermination()) FinishBySignal(sig);
}

void TerminalBackend::Present(const Screen& screen) {
  last_ = &screen;
  Service(false);  // never ends the program from here: a present can come from anywhere
  display_.Present(screen);
}

uint8_t TerminalBackend::ReadKey() {
  if (terminating_) return static_cast<uint8_t>(decoder_.ScanCodePending() ? decoder_.ReadKey({}) : 27);
  if (resizeScan_) {
    resizeScan_ = false;
    return ResizeScanCode;
  }
  for (;;) {
    if (resized_ && !decoder_.ScanCodePending() && !display_.TooSmall()) {
      resized_ = false;
      resizeScan_ = true;
      return 0;
    }
    // A refused character is named on the screen first (when a screen that
    // takes text listens), then the beep.
    const int b = decoder_.ReadKey([this](char32_t Typed) {
      if (TellRefusal(Typed)) Present(TheScreen());
      Tone(600, 200);
    });
    if (b == KeyDecoder::Woken) continue;
    if (b < 0) break;
    // While the terminal is too small, the size notice stands and the keys
    // are not the program's (each is answered with the beep): it waits for a
    // resize, or ESC or Ctrl-Q end it as a hang-up would (the table closed
    // properly), with status 0.
    if (!display_.TooSmall() || this != started_.get()) return static_cast<uint8_t>(b);
    if (b == 0) decoder_.ReadKey({});  // the scan code of a key that is passed over
    if (b == 27 || b == CtrlQ) FinishByUser();
    Tone(600, 200);
  }
  if (this == started_.get() && active_) FinishBySignal(SIGHUP);  // the terminal went away
  return 27;
}

void TerminalBackend::Tone(uint16_t, uint16_t Duration) {
  Send("\a");
  if (!terminating_) Wait(Duration);
}

// Sleeps, but deals with signals that come meanwhile.
void TerminalBackend::Wait(int Milliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(Milliseconds);
  for (int left; (left = Remaining(end)) > 0;) {
    if (TerminalMode::Pending()) Service(true);
    pollfd p{TerminalMode::WakeFd(), POLLIN, 0};
    poll(p.fd >= 0 ? &p : nullptr, p.fd >= 0 ? 1 : 0, left);
    if (TerminalMode::Pending()) Service(true);
  }
}

CalendarDate TerminalBackend::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

uint8_t TerminalBackend::StartMode() { return StartModeOf(traits_); }

void TerminalBackend::Leave() { display_.Leave(); }

bool TerminalStart(bool AlternateScreen) {
  if (active_) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  std::fflush(stdout);  // what stdio holds goes before the screen, not after it
  TerminalTraits traits = TraitsFromEnvironment();
  traits.AlternateScreen = AlternateScreen;
  if (!TerminalMode::Enter(STDIN_FILENO, STDOUT_FILENO, EmergencyFarewell(traits))) return false;
  started_ = std::make_unique<TerminalBackend>(traits, STDIN_FILENO, STDOUT_FILENO);
  started_->FollowSize();
  active_ = true;
  terminating_ = false;
  InstallBackend(started_.get());
  static const bool registered = std::atexit(TerminalStop) == 0;
  (void)registered;
  return true;
}

// The backend object itself stays until the next start or the end of the
// process: TerminalStop may run from inside one of its own key reads.
void TerminalStop() {
  if (!active_) return;
  active_ = false;
  if (started_->HasPresented()) started_->Present(TheScreen());
  started_->Leave();
  TerminalMode::Leave();
  if (&TheBackend() == started_.get()) InstallBackend(nullptr);
}

void SetTerminationHook(std::function<void()> Hook) { hook_ = std::move(Hook); }
