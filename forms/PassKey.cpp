#include "forms/PassKey.h"

#include "platform/Keyboard.h"
#include "table/dBaseFile.h"

void PassKey(dBaseFile& Table) {
  // F1 shows the keys (the key hook) and another key is read: the caller
  // sees the key that acts.
  do {
    Table.KeyCode = GetKey();
    if (ExtendedKey || Table.KeyCode < 32) Table.KeyHook();
  } while (ExtendedKey && Table.KeyCode == Keys::F1);
  EscapePressed = false;  // nothing was being typed, so nothing is dropped
}
