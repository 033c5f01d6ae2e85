// How often a long run of progress reports is drawn and shown. A record
// report costs one countdown step; only every Stride-th is drawn, and a
// drawing reaches the terminal when it is the run's first or when
// PresentInterval has passed since the last one shown. The stride is 1 for the first reports of a run (a short run
// draws every record) and then follows the clock, so that drawings come
// about every millisecond however fast or slow the records go.
// With a fixed stride (the setting ROVANA_PROGRESS_STRIDE, which tests use
// so that what is shown does not depend on the machine's speed) the clock
// plays no part: the run's first report and every Stride-th after it is
// drawn and shown.
#pragma once
#include <cstdint>

class ProgressPace {
 public:
  static constexpr int64_t PresentInterval = 40;  // milliseconds
  static constexpr int32_t FirstReportsDrawn = 100;
  static constexpr int32_t MaxStride = 1 << 16;

  // A new run starts at Now; its first drawing is shown at once. The fixed
  // stride is taken from the setting at each start.
  void Start(int64_t Now);
  // One record report: true when it is to be drawn.
  bool DrawDue() { return --countdown_ <= 0; }
  // After a drawing at Now: true when it is to be shown now.
  bool ShowDue(int64_t Now);

 private:
  int64_t lastShown_ = 0;
  int64_t lastDrawn_ = 0;
  int32_t countdown_ = 1;
  int32_t stride_ = 1;
  int32_t drawn_ = 0;
  int32_t fixed_ = 0;  // 0: paced by the clock
};
