// The headless machine of the tests: a script of keys in, presents and tones
// counted, a clock the test sets, the cells read straight from TheScreen(). Reading past the end of
// the script fails the test instead of hanging.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

class HeadlessBackend : public Backend {
 public:
  void Present(const Screen&) override { ++Presents; }
  uint8_t ReadKey() override;
  void Tone(uint16_t Frequency, uint16_t Duration) override { Tones.push_back({Frequency, Duration}); }
  CalendarDate Today() override { return Date; }
  uint8_t StartMode() override { return Mode; }
  int64_t Milliseconds() override { return Clock; }

  // Script: plain characters as they are, extended keys as Ext(scan).
  void Type(const std::string& text);       // each byte a plain key
  void Key(uint8_t code) { Keys.push_back(code); }
  void Ext(uint8_t scan) { Keys.push_back(0); Keys.push_back(scan); }
  // A character typed here that the table's page lacks, as the terminal
  // refuses one: before the next key is read, the refusal is told
  // (TellRefusal) and the beep sounds.
  void Refuse(char32_t Typed) { Refusals.push_back({taken_ + Keys.size(), Typed}); }
  bool ScriptDone() const { return Keys.empty(); }

  struct ToneRecord { uint16_t Frequency, Duration; };
  std::deque<uint8_t> Keys;
  std::vector<ToneRecord> Tones;
  int Presents = 0;
  CalendarDate Date{2026, 12, 20};
  int64_t Clock = 0;  // milliseconds; tests move it on
  uint8_t Mode = 3;
  // Called when the script runs dry; the default aborts the process with a
  // message (a test must never hang on a key read).
  std::function<uint8_t()> OnExhausted;

 private:
  struct Refusal {
    std::size_t Before;  // the number of keys read before it
    char32_t Typed;
  };
  std::deque<Refusal> Refusals;
  std::size_t taken_ = 0;  // keys read from the script
};

// Installs a fresh HeadlessBackend for the life of the object.
class HeadlessMachine {
 public:
  // The screen is 80 x 25 while it lives unless the test sets another size.
  HeadlessMachine() {
    SetScreenSize(ScreenColumns, ScreenRows);
    InstallBackend(&backend);
  }
  ~HeadlessMachine() {
    InstallBackend(nullptr);
    SetScreenSize(ScreenColumns, ScreenRows);
  }
  HeadlessBackend* operator->() { return &backend; }
  HeadlessBackend& operator*() { return backend; }
  // Row Y (1-based) of the screen as text, characters only.
  static std::string Row(int Y);
  // Characters X..X+Count-1 of row Y.
  static std::string Text(int X, int Y, int Count);
  HeadlessBackend backend;
};
