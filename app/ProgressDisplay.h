// The progress display behind AppTable's ReportProgress: ProgressWindow with
// the total and the record in hand, shown on the terminal while the engines
// work (they neither read keys nor wait, so nothing else would show it).
#pragma once
#include <cstdint>

// Code -1 opens ProgressWindow (Value: 1 index build, 2 pack) with the Total
// and shows it at once; 1 and 2 draw the record in hand, paced by
// ProgressPace; 0 closes it; other codes do nothing. Keys typed meanwhile
// stay unread for afterwards.
void ShowProgress(int32_t Code, int32_t Value, int32_t Total);
