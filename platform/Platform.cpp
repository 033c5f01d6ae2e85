/*
 * Holds the one screen and a pointer to the installed backend, to which the wrappers pass their
 * calls. With none installed, a headless backend built on first use answers. Key reads and tones
 * present the screen first, so drawing done so far shows before the wait or the sound.
 */
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Headless.h"

namespace {
Screen screen_;
Backend* backend_ = nullptr;

Backend& DefaultBackend() {
  static HeadlessBackend headless;
  return headless;
}
}  // namespace

Screen& TheScreen() { return screen_; }

void SetScreenSize(int Columns, int Rows) {
  Columns = std::clamp(Columns, ScreenColumns, MostScreenColumns);
  Rows = std::clamp(Rows, ScreenRows, MostScreenRows);
  if (Columns == screen_.Columns && Rows == screen_.Rows) return;
  // Needs the old size, so it runs before the fields change: from 80 x 25 to 100 x 30, rows 1-25
  // are blanked from column 81, rows 26-30 from column 1.
  for (int y = 1; y <= Rows; ++y)
    for (int x = y > screen_.Rows ? 1 : screen_.Columns + 1; x <= Columns; ++x) screen_.Cell(x, y) = MakeCell(' ', 7);
  screen_.Columns = Columns;
  screen_.Rows = Rows;
  screen_.CursorX = std::min(screen_.CursorX, Columns);
  screen_.CursorY = std::min(screen_.CursorY, Rows);
}

Backend& TheBackend() { return backend_ ? *backend_ : DefaultBackend(); }

void InstallBackend(Backend* backend) { backend_ = backend; }

void PlatformPresent() { TheBackend().Present(screen_); }

uint8_t PlatformReadKey() {
  PlatformPresent();
  return TheBackend().ReadKey();
}

void PlatformTone(uint16_t Frequency, uint16_t Duration) {
  PlatformPresent();
  TheBackend().Tone(Frequency, Duration);
}

CalendarDate PlatformToday() { return TheBackend().Today(); }

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t Backend::Milliseconds() { return SteadyMilliseconds(); }

int64_t PlatformMilliseconds() { return TheBackend().Milliseconds(); }

int32_t ProgressStrideSetting() {
  const char* text = std::getenv("ROVANA_PROGRESS_STRIDE");
  // Ten characters are enough for 1000000000 and keep n far from overflowing.
  if (!text || !*text || std::strlen(text) > 10) return 0;
  int64_t n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    n = n * 10 + (*c - '0');
  }
  return n >= 1 && n <= 1000000000 ? static_cast<int32_t>(n) : 0;
}
