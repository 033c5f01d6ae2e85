// Pack: the deleted records removed for good, the memo file compacted and
// every attached index built anew (packing renumbers the records), with the
// progress of each step shown in ProgressWindow.
#pragma once
#include <cstdint>

class dBaseFile;

// The menu's command 5.
void PackCommand(dBaseFile& Table);

// The progress display behind AppTable's ReportProgress. Code -1 opens
// ProgressWindow (Value: 1 index build, 2 pack) with the Total; 1 and 2 show
// the record in hand; 0 closes it; other codes do nothing.
void ShowProgress(int32_t Code, int32_t Value, int32_t Total);
