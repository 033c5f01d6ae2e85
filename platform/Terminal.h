// The PC realised on the Linux terminal the program runs in: the screen on
// the terminal (TerminalDisplay), the keyboard through the key decoder, the
// tone as the terminal bell, the clock from the local time.
//
// The program's use, all of it:
//
//   if (!TerminalStart()) { /* say so on stderr */ return 1; }
//   SetTerminationHook([] { /* close the table */ });
//   ... run ...
//   TerminalStop();   // also run by exit() and on every other way out
//
// Termination by SIGHUP, SIGTERM or SIGINT (Ctrl-C), or when the terminal goes
// away: the signal handler only records the signal and wakes the key read
// through a self-pipe. The key read (or a beep's wait) that notices it runs the
// hook there, in the program's own flow at a point where it waits for the user,
// then stops the terminal and ends the process by that signal (the exit status
// a shell shows for it). While the hook runs, key reads answer ESC at once, so
// a report or question on the way cannot hold up the exit; a second signal
// ends the process at once. A program busy in a long operation (a pack) is
// ended when it next waits for a key.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/KeyDecoder.h"
#include "platform/Platform.h"
#include "platform/TerminalDisplay.h"
#include "platform/TerminalTraits.h"

// Puts standard input's terminal into raw mode, installs the signal handlers
// and the terminal backend (InstallBackend). False, with nothing changed, when
// standard input or output is not a terminal or its mode cannot be set.
// With AlternateScreen the screen is drawn on the terminal's alternate screen
// and the shell's screen comes back on the way out.
bool TerminalStart(bool AlternateScreen = false);

// Shows what the screen holds, leaves it standing with the cursor shown on a
// fresh line below it (or leaves the alternate screen), restores the terminal's mode and the signal actions,
// and puts the headless backend back. Does nothing when not started.
void TerminalStop();

// The action run before the program ends by a signal (see above). Replaces
// the previous one; an empty function removes it.
void SetTerminationHook(std::function<void()> Hook);

class TerminalBackend : public Backend {
 public:
  // Reads keys from InFd and writes the screen to OutFd. TerminalStart makes
  // the one of the run; tests may make their own over pipes.
  TerminalBackend(const TerminalTraits& Traits, int InFd, int OutFd);
  ~TerminalBackend() override;

  void Present(const Screen& screen) override;
  uint8_t ReadKey() override;
  void Tone(uint16_t Frequency, uint16_t Duration) override;
  CalendarDate Today() override;
  uint8_t StartMode() override;

  // The display's farewell (see TerminalDisplay::Leave).
  void Leave();
  bool HasPresented() const { return last_ != nullptr; }
  // Deals with the signals that came: a new size or a resumption redraws;
  // with AllowTermination, a termination signal ends the program here.
  void Service(bool AllowTermination);
  // The screen takes the terminal's size (SetScreenSize), now and at each
  // change; after a change the next key read is 0 then ResizeScanCode.
  void FollowSize();
  // A change of the screen's size is waiting to be told by the key read.
  bool ResizeWaiting() const { return resized_ && !display_.TooSmall(); }

 private:
  class Input;
  void Wait(int Milliseconds);
  void Send(const std::string& Bytes);
  void LearnSize();

  TerminalTraits traits_;
  int in_;
  int out_;
  TerminalDisplay display_;
  std::unique_ptr<Input> input_;
  KeyDecoder decoder_;
  const Screen* last_ = nullptr;
  bool follow_ = false;      // the screen takes the terminal's size
  bool resized_ = false;     // the screen's size changed since the last key
  bool resizeScan_ = false;  // the resize's scan code is the next byte
};

// The farewell a signal handler writes when it must put the terminal right on
// its own: attributes reset, cursor shown in its own shape, a fresh line (or
// the shell's screen back, where the alternate screen is used).
std::string EmergencyFarewell(const TerminalTraits& Traits);
