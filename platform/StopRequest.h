// SIGINT, SIGTERM and SIGHUP while a command-line verb writes a table: the
// signal is recorded, never acted on in the handler. The writing loops ask
// StopRequested between their steps and give up as after a failure (the old
// files whole, their work files removed); the verb then says so in one line
// and ends with 128 + the signal's number. A signal that was ignored at
// start (nohup) stays ignored.
#pragma once

// Installs the handlers; Release puts the previous actions back and forgets
// a recorded signal. Both idempotent.
void CatchStopSignals();
// For a verb that writes nothing: the signal ends the program at once, after
// "rovana: stopped by SIGINT" on standard error, with 128 + its number.
void EndOnStopSignals();
void ReleaseStopSignals();

// The first signal that came since CatchStopSignals, or 0.
int StopSignal();
inline bool StopRequested() { return StopSignal() != 0; }
// "SIGINT", "SIGTERM", "SIGHUP" (or "signal N").
const char* StopSignalName(int Signal);
