#include "platform/Keyboard.h"

#include "platform/Platform.h"

bool EscapePressed = false;
bool ExtendedKey = false;
bool InsertMode = false;
uint8_t LastKey = 0;
std::string InputLine;
bool QuitRequested = false;

namespace {
bool pending_ = false;
uint8_t pendingCode_ = 0;
bool pendingExtended_ = false;
int questions_ = 0;     // QuestionKeys alive
int escapesGiven_ = 0;  // ESCs answered on the way out without reading
// A screen that ESC does not close would take ESC for ever: past this many,
// keys are read again (the user may press Ctrl-Q once more).
constexpr int MostEscapesGiven = 200;
bool quitKey_ = false;  // the last key was the user's Ctrl-Q or Ctrl-C
RefusalListener* refusalListener_ = nullptr;
bool resizeSeen_ = false;    // the screen's size changed; no screen has laid itself out since
bool resizeWanted_ = false;  // the key read is GetKeyOrResize's
}  // namespace

RefusalListener* SetRefusalListener(RefusalListener* Listener) {
  RefusalListener* before = refusalListener_;
  refusalListener_ = Listener;
  return before;
}

bool TellRefusal(char32_t Typed) {
  if (!refusalListener_) return false;
  refusalListener_->CharacterRefused(Typed);
  return true;
}

bool QuitKeyPressed() { return quitKey_; }

QuestionKeys::QuestionKeys() { ++questions_; }
QuestionKeys::~QuestionKeys() { --questions_; }

void KeyboardStart() {
  EscapePressed = ExtendedKey = InsertMode = false;
  LastKey = 0;
  pending_ = false;
  resizeSeen_ = false;
  QuitRequested = false;
}

void PushBackKey(uint8_t Code, bool Extended) {
  // There is one slot: a second push before the next GetKey replaces the first.
  pending_ = true;
  pendingCode_ = Code;
  pendingExtended_ = Extended;
}

uint8_t GetKey() {
  quitKey_ = false;
  uint8_t code;
  if (pending_) {
    // A key handed on counts as read: a Ctrl-Q handed on leaves as one typed.
    pending_ = false;
    ExtendedKey = pendingExtended_;
    code = pendingCode_;
  } else if (QuitRequested && questions_ == 0 && escapesGiven_ < MostEscapesGiven) {
    ++escapesGiven_;
    ExtendedKey = false;
    LastKey = Keys::Esc;
    return LastKey;
  } else {
    for (;;) {
      code = PlatformReadKey();
      ExtendedKey = code == 0;
      if (ExtendedKey) code = PlatformReadKey();
      if (!ExtendedKey || code != Keys::Resize) break;
      // The screen's new size, for the next screen that lays itself out.
      resizeSeen_ = true;
      if (resizeWanted_) return LastKey = code;
    }
    if (refusalListener_) refusalListener_->KeyRead();
  }
  if (!ExtendedKey && (code == Keys::CtrlQ || code == Keys::CtrlC)) {
    QuitRequested = quitKey_ = true;
    escapesGiven_ = 0;
    code = Keys::Esc;
  }
  LastKey = code;
  return code;
}

uint8_t GetKeyOrResize() {
  if (resizeSeen_ && !pending_ && !QuitRequested) {
    resizeSeen_ = false;
    quitKey_ = false;
    ExtendedKey = true;
    return LastKey = Keys::Resize;
  }
  resizeWanted_ = true;
  const uint8_t code = GetKey();
  resizeWanted_ = false;
  if (ExtendedKey && code == Keys::Resize) resizeSeen_ = false;
  return code;
}

void WaitKey() { GetKey(); }

void Beep(uint16_t Duration, uint16_t Frequency) { PlatformTone(Frequency, Duration); }
