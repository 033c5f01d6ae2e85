// What becomes of one field's entry, for the record form and for any other
// view that edits fields one by one through FieldEdit.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// Stores Value, the text FieldEdit returned for field N, when the entry was
// not left with ESC and the user changed the field's text (FieldTyped): a
// typed value goes in the normal form of its type. A field passed over keeps
// its bytes exactly, whatever another program wrote there (E-notation, more
// decimals than the field declares, a "?" logical, a date that is no date).
// True when something was stored.
bool FieldEntryStore(dBaseFile& Table, int16_t N, const std::string& Value);
