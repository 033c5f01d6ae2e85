#include "forms/FieldStore.h"

#include "platform/Keyboard.h"
#include "table/dBaseFile.h"

bool FieldEntryStore(dBaseFile& Table, int16_t N, const std::string& Value) {
  // FieldNumber guards against a field whose lookup failed: it must not be blanked.
  if (EscapePressed || !Table.FieldTyped || Table.FieldNumber != N) return false;
  Table.FieldPutN(N, Value);
  return true;
}
