// The progress display behind AppTable's ReportProgress: ProgressWindow with
// the total and the record in hand, shown on the terminal while the engines
// work (they neither read keys nor wait, so nothing else would show it).
#pragma once
#include <cstdint>

#include "app/ProgressPace.h"

class ProgressDisplay {
 public:
  // Code -1 opens ProgressWindow (Value: 1 index build, 2 pack) with the
  // Total; 1 and 2 draw the record in hand and show the screen, paced by
  // ProgressPace (the first at once); 0 closes it; other codes do nothing. Keys typed meanwhile
  // stay unread for afterwards. A record report that is not drawn costs one
  // countdown step, here, without a call.
  void Report(int32_t Code, int32_t Value, int32_t Total) {
    if ((Code == 1 || Code == 2) && !(shown_ && pace_.DrawDue())) return;
    Show(Code, Value, Total);
  }

 private:
  void Show(int32_t Code, int32_t Value, int32_t Total);
  bool shown_ = false;
  ProgressPace pace_;
};

// The one display of the run.
extern ProgressDisplay TheProgressDisplay;

inline void ShowProgress(int32_t Code, int32_t Value, int32_t Total) { TheProgressDisplay.Report(Code, Value, Total); }
