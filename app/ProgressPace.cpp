#include "app/ProgressPace.h"

#include "platform/Platform.h"

namespace {
// Drawings closer than this come too often (the stride doubles), further
// apart than SlowGap too seldom (it halves).
constexpr int64_t FastGap = 1, SlowGap = 4;
}  // namespace

void ProgressPace::Start(int64_t Now) {
  lastShown_ = Now - PresentInterval;  // the first drawing is shown at once
  lastDrawn_ = Now;
  countdown_ = stride_ = 1;
  drawn_ = 0;
  fixed_ = ProgressStrideSetting();
}

bool ProgressPace::ShowDue(int64_t Now) {
  if (fixed_ > 0) {
    countdown_ = fixed_;
    return true;
  }
  if (drawn_ < FirstReportsDrawn) {
    ++drawn_;
  } else {
    const int64_t gap = Now - lastDrawn_;
    if (gap < FastGap && stride_ < MaxStride) stride_ *= 2;
    else if (gap > SlowGap && stride_ > 1) stride_ /= 2;
  }
  lastDrawn_ = Now;
  countdown_ = stride_;
  if (Now - lastShown_ < PresentInterval) return false;
  lastShown_ = Now;
  return true;
}
