// Raw mode of the terminal and the signals that must not leave it behind.
//
// Enter saves the terminal's mode and sets raw mode: no echo, no line
// editing, no CR/LF translation, no flow control, 8-bit bytes. Ctrl-C (SIGINT)
// and Ctrl-Z (suspend) keep their meaning; Ctrl-\ and Ctrl-O become plain keys.
//
// Signal handling (all handlers are async-signal-safe):
// - SIGHUP, SIGTERM, SIGINT: the signal is recorded and a byte written to a
//   self-pipe; the backend notices it in its key read or beep wait, in the
//   program's own flow, and ends the program from there. A second one before
//   the first has been dealt with ends the program at once (mode restored).
//   A signal that was ignored at start (nohup, background jobs) stays ignored.
// - SIGWINCH: recorded, self-pipe; the backend redraws for the new size.
// - SIGTSTP: the terminal is put back and the process stops; SIGCONT sets raw
//   mode again and asks for a full redraw.
// - SIGQUIT and the fatal signals (SEGV, BUS, FPE, ILL, ABRT, TRAP, SYS): the
//   terminal is put back, then the signal takes its default course.
#pragma once
#include <string>

namespace TerminalMode {

// Saves the mode of InFd, sets raw mode and installs the handlers. Farewell is
// written to OutFd when a handler must put the terminal right on its own
// (attributes reset, cursor shown, a fresh line). False when the mode cannot be set.
bool Enter(int InFd, int OutFd, const std::string& Farewell);
// Restores the saved mode and the previous signal actions. Idempotent.
void Leave();
bool Active();

// The read end of the self-pipe (-1 when not active): readable once a signal came.
int WakeFd();
// Empties the self-pipe; the flags below tell what came.
void DrainWake();
// Something came that Service has not dealt with yet. Checked after every
// wait: a signal that lands while a key arrives does not always leave the
// self-pipe readable in the same poll.
bool Pending();
int PendingTermination();  // SIGHUP, SIGTERM or SIGINT once one came, else 0
bool TakeResize();
bool TakeContinue();
// The program is ending by a signal: from now on a further one ends it at once.
void MarkTerminating();

// Ends the process by Signal with its default action (after the caller has
// put everything right); falls back to _exit(128 + Signal).
[[noreturn]] void DieBySignal(int Signal);

}  // namespace TerminalMode
