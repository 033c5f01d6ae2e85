// Key scripts for headless sessions. Keys are written as text in which named
// keys stand in braces: "12.5{Enter}", "{PgDn}{F10}", "n{Esc}". A session
// feeds its steps one after another: each step's check runs while the program
// waits for the step's first key, so a test reads the screen at that moment.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/Keyboard.h"
#include "platform/Headless.h"

inline void FeedKeys(HeadlessBackend& Machine, const std::string& Script) {
  static const std::map<std::string, int> named = {
      {"Enter", Keys::Enter}, {"Esc", Keys::Esc},   {"Tab", Keys::Tab},       {"BS", Keys::Backspace},
      {"F9", -Keys::F9},      {"F10", -Keys::F10},  {"Up", -Keys::Up},        {"Down", -Keys::Down},
      {"Left", -Keys::Left},  {"Right", -Keys::Right}, {"PgUp", -Keys::PgUp}, {"PgDn", -Keys::PgDn},
      {"Home", -Keys::Home},  {"End", -Keys::End},  {"Ins", -Keys::Ins},      {"Del", -Keys::Del},
      {"ShiftTab", -Keys::ShiftTab}, {"CtrlEnd", -Keys::CtrlEnd}, {"CtrlHome", -Keys::CtrlHome},
      {"F1", -Keys::F1},      {"F2", -Keys::F2},
      {"CtrlN", Keys::CtrlN}, {"CtrlT", Keys::CtrlT}, {"CtrlU", Keys::CtrlU},
      {"CtrlUp", -Keys::CtrlUp}, {"CtrlDown", -Keys::CtrlDown},
      // the grid's ways to records
      {"CtrlG", 7}, {"F3", -61}, {"F4", -62}, {"F5", -63}, {"F6", -64}, {"F7", -65}, {"F8", -66},
      {"ShiftF4", -87}, {"ShiftF6", -89},
      // not a key: the screen's size changed (the test sets the size first)
      {"Resize", -Keys::Resize}};
  for (std::size_t i = 0; i < Script.size(); ++i) {
    if (Script[i] != '{') {
      Machine.Key(static_cast<uint8_t>(Script[i]));
      continue;
    }
    const std::size_t close = Script.find('}', i);
    const auto it = named.find(Script.substr(i + 1, close - i - 1));
    if (close == std::string::npos || it == named.end()) {
      ADD_FAILURE() << "unknown key in script: " << Script.substr(i);
      return;
    }
    if (it->second < 0) {
      Machine.Ext(static_cast<uint8_t>(-it->second));
    } else {
      Machine.Key(static_cast<uint8_t>(it->second));
    }
    i = close;
  }
}

class KeySession {
 public:
  explicit KeySession(HeadlessBackend& Machine) : machine_(Machine) {
    machine_.OnExhausted = [this] { return Next(); };
  }
  ~KeySession() { machine_.OnExhausted = nullptr; }
  KeySession(const KeySession&) = delete;
  KeySession& operator=(const KeySession&) = delete;

  // Keys read after those of the steps before; Check runs first.
  KeySession& Then(const std::string& Keys, std::function<void()> Check = {}) {
    steps_.push_back({Keys, std::move(Check)});
    return *this;
  }
  bool Done() const { return steps_.empty() && machine_.Keys.empty(); }

 private:
  struct Step {
    std::string Keys;
    std::function<void()> Check;
  };

  uint8_t Next() {
    while (!steps_.empty() && machine_.Keys.empty()) {
      Step step = std::move(steps_.front());
      steps_.pop_front();
      if (step.Check) step.Check();
      FeedKeys(machine_, step.Keys);
    }
    if (machine_.Keys.empty()) {
      std::fprintf(stderr, "key session: the program asked for a key after the last step\n");
      std::abort();
    }
    const uint8_t k = machine_.Keys.front();
    machine_.Keys.pop_front();
    return k;
  }

  HeadlessBackend& machine_;
  std::deque<Step> steps_;
};
