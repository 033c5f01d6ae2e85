/*
 * Puts a terminal into raw mode and back, and turns signals into flags that ordinary code polls.
 * Enter fills state_, sets raw mode and then installs the handlers; Leave undoes this in reverse.
 * A handler that does not end the process sets a flag and writes a byte to a pipe, so a wait on
 * WakeFd ends. The waiting code then calls DrainWake and reads the flags through Pending,
 * PendingTermination and the Take functions. While Active is set a second Enter does nothing, and
 * so does Leave once it is clear.
 */
#include "platform/TerminalMode.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace TerminalMode {
namespace {

// Everything a handler touches: plain data, set before the handlers go in.
struct State {
  int In = -1;
  int Out = -1;
  int Wake[2] = {-1, -1};
  termios Saved{};
  termios Raw{};
  // A fixed array, since a handler must not allocate; Enter cuts a longer text to 64 bytes.
  char Farewell[64] = {};
  size_t FarewellLength = 0;
  volatile sig_atomic_t Active = 0;
  // The signal's number, 0 for none. It stays set until the next Enter; Terminating is what stops
  // Pending from reporting it.
  volatile sig_atomic_t Termination = 0;
  volatile sig_atomic_t Terminating = 0;
  volatile sig_atomic_t Resized = 0;
  volatile sig_atomic_t Continued = 0;
};
State state_;

constexpr int kTerminationSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kFatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kHandled[] = {SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGTSTP, SIGCONT,
                            SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kHandledCount = sizeof kHandled / sizeof kHandled[0];
struct sigaction previous_[kHandledCount];
bool installed_[kHandledCount];

void Wake() {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const char b = 1;
  [[maybe_unused]] ssize_t n = write(state_.Wake[1], &b, 1);  // a full pipe already wakes
  errno = saved;
}

// Puts the terminal back from a handler: the farewell bytes and the saved mode.
void EmergencyRestore() {
  if (!state_.Active) return;
  const int saved = errno;
  [[maybe_unused]] ssize_t n = write(state_.Out, state_.Farewell, state_.FarewellLength);
  tcsetattr(state_.In, TCSANOW, &state_.Saved);
  errno = saved;
}

void OnTermination(int sig) {
  // SIGINT followed by SIGTERM: the first is only stored, the second finds Termination set and
  // ends the process by SIGTERM.
  if (state_.Termination || state_.Terminating) {
    EmergencyRestore();
    DieBySignal(sig);
  }
  state_.Termination = sig;
  Wake();
}

void OnResize(int) {
  // The flag goes before the byte, so code woken by the pipe finds it set.
  state_.Resized = 1;
  Wake();
}

void OnSuspend(int) {
  const int saved = errno;
  EmergencyRestore();
  // Stop with the default action, then carry on here once continued.
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  // SIGTSTP is blocked while its own handler runs; without this the raise would stay pending and
  // the process would not stop here.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued (or the stop was dropped, as for an orphaned process group):
  // raw mode again and a full redraw. SIGCONT, when it comes, does the same.
  if (state_.Active) tcsetattr(state_.In, TCSANOW, &state_.Raw);
  state_.Continued = 1;
  Wake();
  // The default action is still in force after the stop. Without the handler back in place, the
  // next suspend would leave the terminal raw.
  struct sigaction sa {};
  sa.sa_handler = OnSuspend;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  errno = saved;
}

// Also covers a stop by SIGSTOP, which no handler can see. After a SIGTSTP both handlers may set
// raw mode, which does no harm.
void OnContinue(int) {
  const int saved = errno;
  if (state_.Active) tcsetattr(state_.In, TCSANOW, &state_.Raw);
  state_.Continued = 1;
  Wake();
  errno = saved;
}

void OnFatal(int sig) {
  // SA_RESETHAND has put the default action back: the signal, raised again,
  // ends the process as it would have without us.
  EmergencyRestore();
  // The signal is blocked until this handler returns, so the default action takes effect then.
  raise(sig);
}

// Keeps the old action in previous_ and notes success in installed_, so that Leave puts back just
// the actions replaced here.
void Install(int index, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  installed_[index] = sigaction(kHandled[index], &sa, &previous_[index]) == 0;
}

template <size_t N>
bool In(const int (&list)[N], int sig) {
  for (int s : list)
    if (s == sig) return true;
  return false;
}

}  // namespace

bool Enter(int InFd, int OutFd, const std::string& Farewell) {
  if (state_.Active) return true;
  termios saved{};
  // Fails when InFd is no terminal, before anything has changed.
  if (tcgetattr(InFd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays as saved, so the suspend key can still raise SIGTSTP; the quit and interrupt keys
  // are switched off singly below.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;  // Ctrl-C is a key: leave, with the save question
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;  // Ctrl-Y is the editor's delete-line key
#endif
  // Non-blocking at both ends: a handler must not hang on a full pipe, and DrainWake must stop at
  // an empty one.
  if (pipe2(state_.Wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  state_.In = InFd;
  state_.Out = OutFd;
  state_.Saved = saved;
  state_.Raw = raw;
  state_.FarewellLength = std::min(Farewell.size(), sizeof state_.Farewell);
  std::memcpy(state_.Farewell, Farewell.data(), state_.FarewellLength);
  state_.Termination = 0;
  state_.Terminating = 0;
  state_.Resized = 0;
  state_.Continued = 0;
  // Active is still 0 and no handler is in, so a failure has just the pipe to undo.
  if (tcsetattr(InFd, TCSADRAIN, &raw) != 0) {
    close(state_.Wake[0]);
    close(state_.Wake[1]);
    state_.Wake[0] = state_.Wake[1] = -1;
    return false;
  }
  // Set before the handlers go in, because EmergencyRestore does nothing while it is 0 and a fatal
  // signal may come during the loop.
  state_.Active = 1;
  for (int i = 0; i < kHandledCount; ++i) {
    const int sig = kHandled[i];
    installed_[i] = false;
    if (In(kTerminationSignals, sig)) {
      struct sigaction current {};
      sigaction(sig, nullptr, &current);
      // installed_ stays false here, so Leave passes over this signal too.
      if (current.sa_handler == SIG_IGN) continue;
      Install(i, OnTermination, SA_RESTART);
    } else if (In(kFatalSignals, sig)) {
      Install(i, OnFatal, SA_RESETHAND);
    } else if (sig == SIGWINCH) {
      Install(i, OnResize, SA_RESTART);
    } else if (sig == SIGTSTP) {
      Install(i, OnSuspend, SA_RESTART);
    } else if (sig == SIGCONT) {
      Install(i, OnContinue, SA_RESTART);
    }
  }
  return true;
}

void Leave() {
  if (!state_.Active) return;
  // The handlers go first: a SIGCONT handled after the saved mode is back would set raw mode
  // again.
  for (int i = 0; i < kHandledCount; ++i)
    if (installed_[i]) sigaction(kHandled[i], &previous_[i], nullptr);
  state_.Active = 0;
  tcsetattr(state_.In, TCSADRAIN, &state_.Saved);
  close(state_.Wake[0]);
  close(state_.Wake[1]);
  state_.Wake[0] = state_.Wake[1] = -1;
}

bool Active() { return state_.Active != 0; }

int WakeFd() { return state_.Active ? state_.Wake[0] : -1; }

// Call this before reading the flags. Drained afterwards, the byte of a signal that came in
// between would be gone and its flag noticed late.
void DrainWake() {
  char buf[64];
  while (state_.Active && read(state_.Wake[0], buf, sizeof buf) > 0) {
  }
}

// A resize or continue counts until it is taken, a termination until MarkTerminating.
bool Pending() { return state_.Resized || state_.Continued || (state_.Termination && !state_.Terminating); }

int PendingTermination() { return state_.Termination; }

bool TakeResize() {
  const bool r = state_.Resized;
  state_.Resized = 0;
  return r;
}

bool TakeContinue() {
  const bool c = state_.Continued;
  state_.Continued = 0;
  return c;
}

void MarkTerminating() { state_.Terminating = 1; }

void DieBySignal(int Signal) {
  // Default action and unblocking are both needed: OnTermination calls this from inside the
  // handler, where the signal is blocked and still caught.
  signal(Signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, Signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(Signal);
  // Reached when the raise did not end the process; SIGTERM, 15, gives status 143.
  _exit(128 + Signal);
}

}  // namespace TerminalMode
