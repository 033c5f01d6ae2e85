// Stand-in until the record form lands.
#include "table/dBaseFile.h"

bool dBaseFile::RecordEdit() { return false; }
