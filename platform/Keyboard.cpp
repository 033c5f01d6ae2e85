/*
 * Delivers keys one at a time, from a single pushed-back slot first and otherwise from the
 * platform, and records each in LastKey and ExtendedKey.
 */
#include "platform/Keyboard.h"

#include "platform/Platform.h"

bool EscapePressed = false;
bool ExtendedKey = false;
bool InsertMode = false;
uint8_t LastKey = 0;
std::string InputLine;

namespace {
bool pending_ = false;
uint8_t pendingCode_ = 0;
bool pendingExtended_ = false;
}  // namespace

void KeyboardStart() {
  EscapePressed = ExtendedKey = InsertMode = false;
  LastKey = 0;
  // Drops a key pushed back but not yet read.
  pending_ = false;
}

void PushBackKey(uint8_t Code, bool Extended) {
  // There is one slot: a second push before the next GetKey replaces the first.
  pending_ = true;
  pendingCode_ = Code;
  pendingExtended_ = Extended;
}

uint8_t GetKey() {
  if (pending_) {
    pending_ = false;
    ExtendedKey = pendingExtended_;
    LastKey = pendingCode_;
    return pendingCode_;
  }
  uint8_t code = PlatformReadKey();
  ExtendedKey = code == 0;
  if (ExtendedKey) code = PlatformReadKey();
  LastKey = code;
  return code;
}

void WaitKey() { GetKey(); }

void Beep(uint16_t Duration, uint16_t Frequency) { PlatformTone(Frequency, Duration); }
