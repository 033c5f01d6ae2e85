// The field chooser that Select and Print share.
#pragma once

class dBaseFile;

#include <cstdint>

// The number of a field of Table picked in FieldSelectWindow (its name shown
// in the table's code page), or 0 after ESC. The number, not the name, is
// what the callers go on with: a table may hold two fields of the same name.
// Memo fields are offered only when IncludeMemo is set.
int16_t ChooseField(dBaseFile& Table, bool IncludeMemo);
