// Key expressions: field names of the table joined by "+". KeyEvaluate (the
// table's virtual slot 2) computes the key of the current record; KeyShape
// gives the key length and type letter of a new index.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// The summed field lengths and the type letter of Expression ('C' for several
// fields, else the field's letter); 0 when a term is not a field name, or when
// the key would be longer than NdxMaxKeyLength bytes.
int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType);
