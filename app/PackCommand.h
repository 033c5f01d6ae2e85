// Pack: the deleted records removed for good, the memo file compacted and
// every attached index built anew (packing renumbers the records), with the
// progress of each step shown in ProgressWindow.
#pragma once

class dBaseFile;

// The menu's command 5.
void PackCommand(dBaseFile& Table);
