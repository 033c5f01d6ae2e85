#include "platform/Keyboard.h"

#include "platform/Platform.h"

bool EscapePressed = false;
bool ExtendedKey = false;
bool InsertMode = false;
uint8_t LastKey = 0;
std::string InputLine;

void KeyboardStart() {
  EscapePressed = ExtendedKey = InsertMode = false;
  LastKey = 0;
}

uint8_t GetKey() {
  uint8_t code = PlatformReadKey();
  ExtendedKey = code == 0;
  if (ExtendedKey) code = PlatformReadKey();
  LastKey = code;
  return code;
}

void WaitKey() { GetKey(); }

void Beep(uint16_t Duration, uint16_t Frequency) { PlatformTone(Frequency, Duration); }
