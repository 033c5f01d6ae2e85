// One key read where the form offers nothing to type (a field of a type it
// does not edit, a table without fields): extended and control keys go
// through the table's key hook, so F9 and F10 act there as in any field.
#pragma once

class dBaseFile;

void PassKey(dBaseFile& Table);
