// The grid's keys in one table: its key line on the screen's last row and
// the window F1 shows.
#pragma once
#include "screen/KeyHelp.h"

class dBaseFile;

// A table with fields that may be null names the null key (Ctrl-N) too.
ScreenKeys BrowseKeyHelp(const dBaseFile& Table);
