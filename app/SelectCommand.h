// Select: pick a field, type the beginning of a value, choose a match from
// the sorted list and edit it (or append a record), until ESC on the list.
#pragma once

class dBaseFile;
class MatchList;

// The menu's command 3.
void SelectCommand(dBaseFile& Table, MatchList& Matches);
