// Print: chosen fields of every record as a column listing on the printer,
// a header of field names at the top of each page, form feeds between pages.
#pragma once

class dBaseFile;

// The menu's command 4.
void PrintCommand(dBaseFile& Table);
