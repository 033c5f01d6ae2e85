#include "forms/PassKey.h"

#include "platform/Keyboard.h"
#include "table/dBaseFile.h"

void PassKey(dBaseFile& Table) {
  // F1 shows the keys (the key hook) and another key is read: the caller
  // sees the key that acts.
  do {
    Table.KeyCode = GetKeyOrResize();  // a new size: the form or the grid lays itself out again
    if (ExtendedKey && Table.KeyCode == Keys::Resize) break;
    if (ExtendedKey || Table.KeyCode < 32) Table.KeyHook();
  } while (ExtendedKey && Table.KeyCode == Keys::F1);
  EscapePressed = false;  // nothing was being typed, so nothing is dropped
}
