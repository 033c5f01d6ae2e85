// Stand-in until the table engine lands: the index build needs its records.
#include "table/dBaseFile.h"

void dBaseFile::IndexOn(const std::string&, const std::string&) {}
