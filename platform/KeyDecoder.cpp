#include "platform/KeyDecoder.h"

#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

// The PC keys a terminal can send as a sequence.
enum class PcKey : uint8_t {
  Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Tab, Enter,
};

enum Modifier : unsigned { NoMod = 0, Shift = 1, Alt = 2, Ctrl = 4 };

// The scan codes the PC BIOS gives for each key alone and with Shift, Ctrl or
// Alt held, in PcKey order. Tab alone and Enter are plain characters instead.
struct ScanCodes {
  uint8_t Plain, Shifted, Control, Alternate;
};
constexpr ScanCodes kScanCodes[] = {
    {72, 72, 141, 152},   {80, 80, 145, 154},   {77, 77, 116, 157},   {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {82, 82, 146, 162},   {83, 83, 147, 163},
    {73, 73, 132, 153},   {81, 81, 118, 161},   {59, 84, 94, 104},    {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},    {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112},   {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {9, 15, 148, 165},    {13, 13, 13, 13},
};

// A sequence ending in a letter: CSI or SS3 followed by Final names Key, with
// the modifiers the terminal implies by the letter itself.
struct LetterKey {
  char Final;
  PcKey Key;
  unsigned Mods;
};

// ESC [ letter: xterm and its followers (also ESC [ 1 ; mod letter), rxvt's
// shifted arrows in lower case, Shift-Tab as ESC [ Z.
constexpr LetterKey kCsiLetters[] = {
    {'A', PcKey::Up, NoMod},    {'B', PcKey::Down, NoMod},  {'C', PcKey::Right, NoMod},
    {'D', PcKey::Left, NoMod},  {'F', PcKey::End, NoMod},   {'H', PcKey::Home, NoMod},
    {'P', PcKey::F1, NoMod},    {'Q', PcKey::F2, NoMod},    {'R', PcKey::F3, NoMod},
    {'S', PcKey::F4, NoMod},    {'Z', PcKey::Tab, Shift},   {'a', PcKey::Up, Shift},
    {'b', PcKey::Down, Shift},  {'c', PcKey::Right, Shift}, {'d', PcKey::Left, Shift},
};

// ESC O letter: cursor keys in application mode, F1-F4 of xterm and VT220,
// rxvt's Ctrl-arrows in lower case, the keypad's Enter.
constexpr LetterKey kSs3Letters[] = {
    {'A', PcKey::Up, NoMod},    {'B', PcKey::Down, NoMod},  {'C', PcKey::Right, NoMod},
    {'D', PcKey::Left, NoMod},  {'F', PcKey::End, NoMod},   {'H', PcKey::Home, NoMod},
    {'P', PcKey::F1, NoMod},    {'Q', PcKey::F2, NoMod},    {'R', PcKey::F3, NoMod},
    {'S', PcKey::F4, NoMod},    {'a', PcKey::Up, Ctrl},     {'b', PcKey::Down, Ctrl},
    {'c', PcKey::Right, Ctrl},  {'d', PcKey::Left, Ctrl},   {'M', PcKey::Enter, NoMod},
};

// ESC [ [ letter: the Linux console's F1-F5.
constexpr LetterKey kLinuxLetters[] = {
    {'A', PcKey::F1, NoMod}, {'B', PcKey::F2, NoMod}, {'C', PcKey::F3, NoMod},
    {'D', PcKey::F4, NoMod}, {'E', PcKey::F5, NoMod},
};

// ESC [ number ~ (VT220, xterm, tmux, screen, the Linux console; rxvt ends
// the same numbers with ^ for Ctrl, $ for Shift, @ for both). rxvt and the
// Linux console send Shift-F3 to Shift-F10 as the numbers after F12's.
struct NumberKey {
  int Number;
  PcKey Key;
  unsigned Mods = NoMod;
};
constexpr NumberKey kNumberKeys[] = {
    {1, PcKey::Home},  {2, PcKey::Ins},   {3, PcKey::Del},   {4, PcKey::End},
    {5, PcKey::PgUp},  {6, PcKey::PgDn},  {7, PcKey::Home},  {8, PcKey::End},
    {11, PcKey::F1},   {12, PcKey::F2},   {13, PcKey::F3},   {14, PcKey::F4},
    {15, PcKey::F5},   {17, PcKey::F6},   {18, PcKey::F7},   {19, PcKey::F8},
    {20, PcKey::F9},   {21, PcKey::F10},  {23, PcKey::F11},  {24, PcKey::F12},
    {25, PcKey::F3, Shift}, {26, PcKey::F4, Shift}, {28, PcKey::F5, Shift}, {29, PcKey::F6, Shift},
    {31, PcKey::F7, Shift}, {32, PcKey::F8, Shift}, {33, PcKey::F9, Shift}, {34, PcKey::F10, Shift},
};

const LetterKey* FindLetter(const LetterKey* first, const LetterKey* last, int Final) {
  for (; first != last; ++first)
    if (first->Final == Final) return first;
  return nullptr;
}

template <size_t N>
const LetterKey* FindLetter(const LetterKey (&table)[N], int Final) {
  return FindLetter(table, table + N, Final);
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
unsigned XtermModifiers(int Param) {
  if (Param < 2) return NoMod;
  const int bits = Param - 1;
  unsigned mods = NoMod;
  if (bits & 1) mods |= Shift;
  if (bits & (2 | 8)) mods |= Alt;
  if (bits & 4) mods |= Ctrl;
  return mods;
}

// What the PC gives for Key with Mods held. Alt outranks Ctrl, Ctrl outranks Shift.
KeyEvent Resolve(PcKey Key, unsigned Mods) {
  const ScanCodes& c = kScanCodes[static_cast<int>(Key)];
  if (Key == PcKey::Enter) return {KeyEvent::Plain, 13};
  if (Key == PcKey::Tab && Mods == NoMod) return {KeyEvent::Plain, 9};
  const uint8_t code = (Mods & Alt) ? c.Alternate : (Mods & Ctrl) ? c.Control : (Mods & Shift) ? c.Shifted : c.Plain;
  return {KeyEvent::Extended, code};
}

// Parameters "1;5" as numbers; false when they hold anything but digits and ';'
// (private markers such as '?' or '>' belong to replies, not keys).
bool ParseParameters(const std::string& text, std::vector<int>& out) {
  out.assign(1, 0);
  for (char ch : text) {
    if (ch == ';') {
      out.push_back(0);
    } else if (ch >= '0' && ch <= '9') {
      if (out.back() < 1000) out.back() = out.back() * 10 + (ch - '0');
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int KeyDecoder::Get(int TimeoutMs) {
  if (!pushback_.empty()) {
    const int b = pushback_.front();
    pushback_.pop_front();
    return b;
  }
  return source_.Next(TimeoutMs);
}

KeyEvent KeyDecoder::NextKey() {
  if (!pendingBytes_.empty()) {
    const uint8_t b = pendingBytes_.front();
    pendingBytes_.pop_front();
    return {KeyEvent::Plain, b};
  }
  for (;;) {
    const int b = Get(-1);
    if (b == ByteSource::End) return {KeyEvent::End, 0};
    if (b == ByteSource::Wake) return {KeyEvent::Wake, 0};
    if (b < 0) continue;
    KeyEvent key{KeyEvent::Plain, 0};
    if (b == 0x1B) {
      if (Escape(key)) return key;
      continue;
    }
    if (b == 127 || b == 8) return {KeyEvent::Plain, 8};
    if (b == 13 || b == 10) {
      // A terminal in newline mode sends CR LF for one press of Enter.
      if (b == 13) {
        const int next = Get(0);
        if (next >= 0 && next != 10) Unget(next);
      }
      return {KeyEvent::Plain, 13};
    }
    if (b == 0) continue;  // Ctrl-Space: a 0 would start a false extended key
    if (b < 0x80) return {KeyEvent::Plain, static_cast<uint8_t>(b)};
    if (Character(b, key)) return key;
  }
}

int KeyDecoder::ReadKey(const std::function<void(char32_t)>& Refuse) {
  if (pendingScan_ >= 0) {
    const int scan = pendingScan_;
    pendingScan_ = -1;
    return scan;
  }
  for (;;) {
    const KeyEvent key = NextKey();
    switch (key.What) {
      case KeyEvent::Plain:
        return key.Code;
      case KeyEvent::Extended:
        pendingScan_ = key.Code;
        return 0;
      case KeyEvent::Refused:
        if (Refuse) Refuse(key.Char);
        continue;
      case KeyEvent::End:
        return -1;
      case KeyEvent::Wake:
        return Woken;
    }
  }
}

// After an ESC: the ESC key itself when nothing follows in time, else a sequence.
bool KeyDecoder::Escape(KeyEvent& Key) {
  const int c = Get(EscapeWaitMs);
  if (c == ByteSource::Timeout || c == ByteSource::End) {
    Key = {KeyEvent::Plain, 27};
    return true;
  }
  if (c == '[') return ControlSequence(Key);
  if (c == 'O') return Ss3Sequence(Key);
  if (c == 0x1B) {
    // ESC ESC [ ... is a key with Alt held (rxvt); otherwise ESC was pressed twice.
    const int d = Get(EscapeWaitMs);
    KeyEvent ignored{KeyEvent::Plain, 0};
    if (d == '[') {
      ControlSequence(ignored);
      return false;
    }
    if (d == 'O') {
      Ss3Sequence(ignored);
      return false;
    }
    if (d != ByteSource::End) Unget(d);  // a time-out too: the second ESC stood alone
    Unget(0x1B);
    Key = {KeyEvent::Plain, 27};
    return true;
  }
  // ESC before an ordinary key is that key with Alt held. The program has no
  // use for Alt combinations, so they are dropped (with a UTF-8 character whole).
  if (c >= 0x80 && utf8_) {
    KeyEvent ignored{KeyEvent::Plain, 0};
    Character(c, ignored);
  }
  return false;
}

// ESC [ parameters final. Anything not in the tables is dropped.
bool KeyDecoder::ControlSequence(KeyEvent& Key) {
  std::string params;
  bool unusable = false;
  int c = Get(SequenceWaitMs);
  if (c == '[') return LinuxFunctionKey(Key);
  for (;; c = Get(SequenceWaitMs)) {
    if (c < 0) return false;  // broken off: drop what came
    if (c >= 0x30 && c <= 0x3F) {
      if (params.size() < 16) params += static_cast<char>(c);
      else unusable = true;
    } else if (c >= 0x20 && c <= 0x2F && c != '$') {
      unusable = true;  // intermediate bytes: no key sequence has them
    } else if ((c >= 0x40 && c <= 0x7E) || c == '$') {
      break;
    } else {
      Unget(c);  // a control byte or a character ends the sequence unfinished
      return false;
    }
  }
  std::vector<int> p;
  if (unusable || !ParseParameters(params, p)) return false;

  if (c == '~' || c == '^' || c == '$' || c == '@') {
    for (const NumberKey& k : kNumberKeys) {
      if (k.Number != p[0]) continue;
      unsigned mods = k.Mods | (c == '^' ? Ctrl : c == '$' ? Shift : c == '@' ? (Ctrl | Shift) : NoMod);
      if (p.size() > 1) mods |= XtermModifiers(p[1]);
      Key = Resolve(k.Key, mods);
      return true;
    }
    return false;
  }
  const LetterKey* k = FindLetter(kCsiLetters, c);
  if (!k || p.size() > 2 || p[0] > 1) return false;
  Key = Resolve(k->Key, k->Mods | (p.size() == 2 ? XtermModifiers(p[1]) : NoMod));
  return true;
}

// ESC O [modifier] final; older xterms put the modifier between O and the letter.
bool KeyDecoder::Ss3Sequence(KeyEvent& Key) {
  std::string params;
  int c = Get(SequenceWaitMs);
  for (; c >= '0' && c <= ';'; c = Get(SequenceWaitMs))
    if (params.size() < 8) params += static_cast<char>(c);
  if (c < 0) return false;
  if (c < 0x40 || c > 0x7E) {
    Unget(c);
    return false;
  }
  std::vector<int> p;
  const LetterKey* k = FindLetter(kSs3Letters, c);
  if (!k || !ParseParameters(params, p)) return false;
  Key = Resolve(k->Key, k->Mods | XtermModifiers(p.back()));
  return true;
}

bool KeyDecoder::LinuxFunctionKey(KeyEvent& Key) {
  const int c = Get(SequenceWaitMs);
  if (c < 0) return false;
  const LetterKey* k = FindLetter(kLinuxLetters, c);
  if (!k) {
    if (c < 0x20) Unget(c);
    return false;
  }
  Key = Resolve(k->Key, NoMod);
  return true;
}

// A typed character above ASCII: its bytes in the table's code page
// (TextCodePage; CP437 unless a table names another), or Refused when the
// page has none. A character of several bytes (UTF-8) comes as that many
// plain keys, one after the other. Malformed UTF-8 is dropped.
bool KeyDecoder::Character(int Lead, KeyEvent& Key) {
  char32_t cp = static_cast<char32_t>(Lead);  // Latin-1: the byte is the character
  if (utf8_) {
    int more;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      more = 1, cp = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      more = 2, cp = Lead & 0x0F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      more = 3, cp = Lead & 0x07;
    } else {
      return false;  // a stray continuation byte or no UTF-8 at all
    }
    for (int i = 0; i < more; ++i) {
      const int c = Get(SequenceWaitMs);
      if (c < 0x80 || c > 0xBF) {
        if (c >= 0) Unget(c);
        return false;
      }
      cp = (cp << 6) | static_cast<char32_t>(c & 0x3F);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;  // overlong or not a character
  }
  const std::string bytes = TextCodePage().Encode(cp);
  if (bytes.empty()) {
    Key = {KeyEvent::Refused, 0, cp};
  } else {
    Key = {KeyEvent::Plain, static_cast<uint8_t>(bytes[0])};
    for (std::size_t i = 1; i < bytes.size(); ++i) pendingBytes_.push_back(static_cast<uint8_t>(bytes[i]));
  }
  return true;
}
