/*
 * Runs a function in a forked child on a new pseudo-terminal and lets the parent drive it. Keys go
 * in through the master side, and Pump gathers what the child shows into Output; a separate pipe
 * carries report lines, so they never mix with the screen bytes. The waiting methods keep calling
 * Pump, because a child whose terminal buffer is full would block and never get further.
 */
#include "PtyChild.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
int reportFd_ = -1;  // in the child: the write end of the report pipe
using Clock = std::chrono::steady_clock;
}  // namespace

PtyChild::PtyChild(std::function<int()> Body, int Columns, int Rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(Columns);
  ws.ws_row = static_cast<unsigned short>(Rows);
  openpty(&master_, &slave_, nullptr, nullptr, &ws);
  int pipeFds[2];
  pipe2(pipeFds, O_CLOEXEC);
  // Empties the stdio buffers before the fork; otherwise the child's exit would write their copied
  // contents a second time.
  std::fflush(nullptr);
  Pid = fork();
  if (Pid == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid has to come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    // A master copy left open in the child would keep the terminal from hanging up when the parent
    // closes its own.
    close(master_);
    close(pipeFds[0]);
    reportFd_ = pipeFds[1];
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    std::exit(Body());
  }
  // Without this the report pipe would never reach its end, since the parent itself would still
  // hold a write end.
  close(pipeFds[1]);
  report_ = pipeFds[0];
  // Lets the read loop in Pump stop when the terminal is empty instead of blocking.
  fcntl(master_, F_SETFL, O_NONBLOCK);
}

PtyChild::~PtyChild() {
  // waitpid gives 0 only for a child that has not ended; one already collected by Wait gives -1
  // and is not killed.
  if (Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  for (int fd : {master_, slave_, report_})
    if (fd >= 0) close(fd);
}

void PtyChild::Report(const std::string& Line) {
  const std::string l = Line + "\n";
  [[maybe_unused]] ssize_t n = write(reportFd_, l.data(), l.size());
}

void PtyChild::Send(const std::string& Bytes) { [[maybe_unused]] ssize_t n = write(master_, Bytes.data(), Bytes.size()); }

void PtyChild::Resize(int Columns, int Rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(Columns);
  ws.ws_row = static_cast<unsigned short>(Rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

// Takes in the last output first. The -1 then turns Pump into a plain pause and keeps the
// destructor from closing the descriptor again.
void PtyChild::CloseMaster() {
  Pump(0);
  close(master_);
  master_ = -1;
}

void PtyChild::Pump(int TimeoutMs) {
  if (master_ < 0) {
    if (TimeoutMs > 0) poll(nullptr, 0, TimeoutMs);
    return;
  }
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, TimeoutMs) <= 0) return;
  char buf[4096];
  for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) Output.append(buf, static_cast<size_t>(n));
}

std::string PtyChild::NextReport() {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    const size_t nl = reports_.find('\n');
    if (nl != std::string::npos) {
      std::string line = reports_.substr(0, nl);
      // One read may bring several lines; those after the first stay for later calls.
      reports_.erase(0, nl + 1);
      return line;
    }
    Pump(0);  // keep the child's output flowing
    pollfd p{report_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buf[256];
      const ssize_t n = read(report_, buf, sizeof buf);
      if (n > 0) reports_.append(buf, static_cast<size_t>(n));
      else if (n == 0) Pump(20);
    }
  }
  return "";
}

bool PtyChild::WaitForOutput(const std::string& Text, size_t Offset) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (Output.find(Text, Offset) != std::string::npos) return true;
    if (Clock::now() >= end) return false;
    Pump(20);
  }
}

int PtyChild::Wait(bool Stopped) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  int status = -1;
  while (Clock::now() < end) {
    Pump(10);
    const pid_t r = waitpid(Pid, &status, WNOHANG | (Stopped ? WUNTRACED : 0));
    if (r == Pid) {
      // Collects what the child wrote between the last Pump and its end.
      Pump(0);
      return status;
    }
  }
  return -1;
}

termios PtyChild::SlaveMode() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PtyChild::SetSlaveMode(const termios& Mode) const { tcsetattr(slave_, TCSANOW, &Mode); }
