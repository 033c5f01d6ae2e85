#include "forms/FieldStore.h"

#include "platform/Keyboard.h"
#include "table/dBaseFile.h"

bool FieldEntryStore(dBaseFile& Table, int16_t N, const std::string& Value) {
  if (Table.NullAsked && !EscapePressed && Table.FieldNumber == N && FieldMayBeNull(Table, N)) {
    // The null key: the field becomes .NULL.; its bytes stay as they were.
    Table.NullAsked = false;
    FieldSetNull(Table, N);
    Table.RecordChanged = true;
    return true;
  }
  // FieldNumber guards against a field whose lookup failed: it must not be blanked.
  if (EscapePressed || !Table.FieldTyped || Table.FieldNumber != N) return false;
  Table.FieldPutN(N, Value);
  return true;
}
