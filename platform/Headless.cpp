/*
 * Plays the scripted keys back one per read, telling due refusals first, and reads rows of the
 * shared screen back as text for tests to compare.
 */
#include "platform/Headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Keyboard.h"

uint8_t HeadlessBackend::ReadKey() {
  // Runs before the empty check, so a refusal queued after the last key is still told before the
  // script counts as exhausted.
  for (; !Refusals.empty() && Refusals.front().Before <= taken_; Refusals.pop_front()) {
    TellRefusal(Refusals.front().Typed);
    Tone(600, 200);
  }
  if (Keys.empty()) {
    if (OnExhausted) return OnExhausted();
    std::fprintf(stderr, "headless machine: key script exhausted\n");
    std::abort();
  }
  const uint8_t k = Keys.front();
  Keys.pop_front();
  ++taken_;
  return k;
}

void HeadlessBackend::Type(const std::string& text) {
  for (char c : text) Keys.push_back(static_cast<uint8_t>(c));
}

std::string HeadlessMachine::Row(int Y) { return Text(1, Y, TheScreen().Columns); }

std::string HeadlessMachine::Text(int X, int Y, int Count) {
  std::string s;
  for (int x = X; x < X + Count && x <= TheScreen().Columns; ++x) s += static_cast<char>(TheScreen().Char(x, Y));
  return s;
}
