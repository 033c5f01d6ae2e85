// Runs a piece of code in a child process whose standard input and output are
// a new pseudo-terminal (its controlling terminal, so that Ctrl-C, hangups and
// size changes signal it); the test drives the master side and reads back what
// the child wrote, its reports and its exit status.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>

class PtyChild {
 public:
  // Body runs in the child with TERM=xterm-256color and LC_ALL=C.UTF-8; its
  // result is the exit status (through exit(), so atexit handlers run).
  PtyChild(std::function<int()> Body, int Columns = 80, int Rows = 25);
  ~PtyChild();

  // In the child: one line to the parent.
  static void Report(const std::string& Line);

  void Send(const std::string& Bytes);
  void Resize(int Columns, int Rows);
  void CloseMaster();  // the terminal goes away
  // The next report line ("" after 5 s without one).
  std::string NextReport();
  // Reads the child's output until Text has appeared after Offset; false after 5 s.
  bool WaitForOutput(const std::string& Text, size_t Offset = 0);
  // Waits for the child to end (or stop, with Stopped) and returns its status.
  int Wait(bool Stopped = false);
  termios SlaveMode() const;
  void SetSlaveMode(const termios& Mode) const;

  pid_t Pid = -1;
  std::string Output;

 private:
  void Pump(int TimeoutMs);
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  std::string reports_;
};
