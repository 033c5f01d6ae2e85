#include "forms/PassKey.h"

#include "platform/Keyboard.h"
#include "table/dBaseFile.h"

void PassKey(dBaseFile& Table) {
  Table.KeyCode = GetKey();
  if (ExtendedKey || Table.KeyCode < 32) Table.KeyHook();
  EscapePressed = false;  // nothing was being typed, so nothing is dropped
}
