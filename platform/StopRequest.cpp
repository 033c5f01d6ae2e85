/*
 * Swaps the process's actions for three stop signals and later restores the saved ones. Both entry
 * points share one installer and differ only in the handler: one stores the signal's number for
 * polling, the other prints a line and exits.
 */
#include "platform/StopRequest.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int StopSignalCount = sizeof StopSignals / sizeof StopSignals[0];
struct sigaction previous_[StopSignalCount];
bool installed_[StopSignalCount];
bool catching_ = false;
volatile sig_atomic_t stop_ = 0;

void OnStop(int Signal) {
  if (stop_ == 0) stop_ = Signal;
}

void OnStopEnd(int Signal) {
  const char* name = StopSignalName(Signal);
  char line[64] = "rovana: stopped by ";
  std::size_t n = std::strlen(line);
  for (const char* c = name; *c && n + 2 < sizeof line; ++c) line[n++] = *c;
  line[n++] = '\n';
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, n);
  // _exit skips atexit handlers and stdio flushing, which are not safe inside a signal handler;
  // SIGINT (2) gives status 130.
  _exit(128 + Signal);
}

void Install(void (*Handler)(int)) {
  // Whichever handler came first stays until ReleaseStopSignals.
  if (catching_) return;
  catching_ = true;
  // Cleared before the handlers go in, so a signal arriving during the loop is kept.
  stop_ = 0;
  for (int i = 0; i < StopSignalCount; ++i) {
    installed_[i] = false;
    struct sigaction current {};
    if (sigaction(StopSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = Handler;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    installed_[i] = sigaction(StopSignals[i], &sa, &previous_[i]) == 0;
  }
}

}  // namespace

void CatchStopSignals() { Install(OnStop); }
void EndOnStopSignals() { Install(OnStopEnd); }

void ReleaseStopSignals() {
  if (!catching_) return;
  for (int i = 0; i < StopSignalCount; ++i)
    if (installed_[i]) sigaction(StopSignals[i], &previous_[i], nullptr);
  catching_ = false;
  // Cleared after the previous actions are back, so OnStop cannot set it again.
  stop_ = 0;
}

int StopSignal() { return stop_; }

const char* StopSignalName(int Signal) {
  switch (Signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}
