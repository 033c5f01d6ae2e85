// Turns the bytes a terminal sends for key presses into what DOS ReadKey
// delivers: a plain character code, or 0 followed by the key's scan code.
//
// The decoder is pure: it reads from a ByteSource and keeps no other state
// than the bytes it has put back and the scan code still to be delivered, so
// tests feed it tables of raw sequences and a terminal feeds it what it reads.
// It knows the sequences of xterm (CSI and SS3 forms, with modifiers), VT220,
// rxvt, tmux/screen and the Linux console; a sequence it does not know is
// dropped whole, never typed.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>

class ByteSource {
 public:
  static constexpr int Timeout = -1;  // no byte came within the wait
  static constexpr int End = -2;      // nothing more will come (scripts only)
  static constexpr int Wake = -3;     // the wait for a key was broken off (the terminal's size changed)
  virtual ~ByteSource() = default;
  // The next byte (0-255). TimeoutMs < 0 waits as long as it takes.
  virtual int Next(int TimeoutMs) = 0;
};

struct KeyEvent {
  enum Kind : uint8_t { Plain, Extended, Refused, End, Wake };
  Kind What;
  uint8_t Code;  // the character (Plain) or the scan code (Extended)
  char32_t Char = 0;  // the character typed (Refused)
};

class KeyDecoder {
 public:
  // How long a lone ESC waits for a following byte before it counts as the
  // ESC key, and how long the rest of a sequence (or of a UTF-8 character)
  // may take to arrive before what came is dropped.
  static constexpr int EscapeWaitMs = 25;
  static constexpr int SequenceWaitMs = 100;

  // Utf8: typed bytes above 127 are UTF-8; otherwise each is a Latin-1 character.
  KeyDecoder(ByteSource& Source, bool Utf8) : source_(Source), utf8_(Utf8) {}

  // The next key. A typed character the table's code page lacks is Refused;
  // unknown sequences and stray bytes are skipped.
  KeyEvent NextKey();

  // One byte of the DOS key stream: a character, or 0 and on the next call the
  // scan code. Refused characters call Refuse with the character typed (the
  // beep, the message) and are skipped. Returns -1 when the source has ended,
  // Woken when the source broke off the wait for a key.
  static constexpr int Woken = -3;
  int ReadKey(const std::function<void(char32_t)>& Refuse);
  bool ScanCodePending() const { return pendingScan_ >= 0; }

 private:
  int Get(int TimeoutMs);
  void Unget(int Byte) { pushback_.push_front(Byte); }
  bool Escape(KeyEvent& Key);
  bool ControlSequence(KeyEvent& Key);
  bool Ss3Sequence(KeyEvent& Key);
  bool LinuxFunctionKey(KeyEvent& Key);
  bool Character(int Lead, KeyEvent& Key);

  ByteSource& source_;
  bool utf8_;
  std::deque<int> pushback_;
  std::deque<uint8_t> pendingBytes_;  // the rest of a typed character's bytes
  int pendingScan_ = -1;
};
