// The keyboard unit: GetKey folds the platform's 0-then-scan-code pair into
// one code with ExtendedKey set; the globals are what other parts test after a
// key has been read.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Platform.h"

extern bool EscapePressed;
extern bool ExtendedKey;
extern bool InsertMode;
extern uint8_t LastKey;
extern std::string InputLine;

// Ctrl-Q (or Ctrl-C) was pressed: the program is on its way out. Every
// screen is left as with ESC: GetKey answers ESC without reading, so that each
// screen closes the way ESC closes it, until the main menu ends the program.
// The questions on the way (save the changed record?) and the error windows
// read the user's real keys (QuestionKeys).
extern bool QuitRequested;
// The key just read is the user's Ctrl-Q or Ctrl-C itself (answered as ESC),
// not one of the ESCs that follow it: a line being typed keeps its text.
bool QuitKeyPressed();
// While one is alive, GetKey reads real keys even on the way out.
struct QuestionKeys {
  QuestionKeys();
  ~QuestionKeys();
  QuestionKeys(const QuestionKeys&) = delete;
  QuestionKeys& operator=(const QuestionKeys&) = delete;
};

// Told of a typed character the table's code page cannot hold, as the user
// typed it, while the key is being read (the beep follows). A screen that
// takes typed text installs one to say on its status line what was refused.
// KeyRead follows each key GetKey reads from the machine.
class RefusalListener {
 public:
  virtual ~RefusalListener() = default;
  virtual void CharacterRefused(char32_t Typed) = 0;
  virtual void KeyRead() = 0;
};
// Installs Listener (null for none) and returns the one it replaces.
RefusalListener* SetRefusalListener(RefusalListener* Listener);
// Tells the listener in use; false when there is none.
bool TellRefusal(char32_t Typed);

void KeyboardStart();  // clears the flags
uint8_t GetKey();
// GetKey for a screen that lays itself out again at a new size: a change of
// the screen's size, now or while another screen read the keys, is answered
// as the extended key Keys::Resize. GetKey itself passes the change over.
uint8_t GetKeyOrResize();
// The key just read is that change of size.
inline bool ResizeRead() { return ExtendedKey && LastKey == ResizeScanCode; }
// The next GetKey returns this key instead of reading one: a key read by one
// part of the program and handed on to the part that acts on it (a Ctrl-Q
// or Ctrl-C handed on leaves the program as one typed does).
void PushBackKey(uint8_t Code, bool Extended);
void WaitKey();
void Beep(uint16_t Duration, uint16_t Frequency);

// Codes of the keys the program reacts to. Extended keys are scan codes.
namespace Keys {
constexpr uint8_t CtrlC = 3, Backspace = 8, Tab = 9, Enter = 13, CtrlN = 14, CtrlQ = 17, CtrlY = 25, Esc = 27;
// extended
constexpr uint8_t ShiftTab = 15, F1 = 59, F2 = 60, F9 = 67, F10 = 68, Home = 71, Up = 72, PgUp = 73,
                  Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83,
                  CtrlEnd = 117, CtrlHome = 119;
// The structure screen's keys: Ctrl-N (above; the null key in the record
// form and the grid), Ctrl-T, Ctrl-U are control characters, Ctrl-Up and
// Ctrl-Down extended.
constexpr uint8_t CtrlT = 20, CtrlU = 21;
constexpr uint8_t CtrlUp = 141, CtrlDown = 145;
// Not a key: the screen's size changed (GetKeyOrResize).
constexpr uint8_t Resize = ResizeScanCode;
}  // namespace Keys
