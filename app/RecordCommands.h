// The menu's commands that work on single records, and the save question
// they share.
#pragma once

class dBaseFile;
class MatchList;

// Edit: the records one after another from the current one (menu command 1).
void EditCommand(dBaseFile& Table);
// Append: new records, each starting from the one entered before (command 2).
void AppendCommand(dBaseFile& Table, MatchList& Matches);
// One form for the record the match list chose, or one new record after its
// "- APPEND -" entry.
void EditSelected(dBaseFile& Table, MatchList& Matches);
// " Save before exit? " in DialogWindow; yes for T, Y, t, y and for ESC.
bool AskSave(dBaseFile& Table);
