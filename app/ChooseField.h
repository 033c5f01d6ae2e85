// The field chooser that Select and Print share.
#pragma once
#include <string>

class dBaseFile;

// A field of Table picked in FieldSelectWindow, or empty after ESC. Memo
// fields are offered only when IncludeMemo is set; at most 128 fields are.
std::string ChooseField(dBaseFile& Table, bool IncludeMemo);
