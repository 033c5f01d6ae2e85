/*
 * Feeds scripted terminal bytes to a KeyDecoder and compares the resulting ReadKey stream, the
 * beeps and the refused characters with what is expected. The tests run through Decode, which
 * wraps a script in a ScriptedBytes source and calls ReadKey until it returns a negative value.
 * Check does this for a table of keys that must decode without a beep. A fresh source and decoder
 * are made for each script, so no half-read sequence carries over from one case to the next. The
 * character tests rely on the code page in force, and the last one sets that page itself before
 * decoding.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"
#include "support/CodePageInUse.h"

namespace {

// Raw bytes as a terminal sends them. '\xff' in a script stands for a pause:
// a wait for the next byte times out there (a blocking read just goes on).
constexpr char Pause = '\xff';

// A queue of ints, so that a pause can wait in line with the bytes as the value Timeout. A script
// that runs out gives End, also to a read with a time limit.
class ScriptedBytes : public ByteSource {
 public:
  explicit ScriptedBytes(const std::string& raw) {
    // The cast keeps bytes from 0x80 up positive where char is signed: '\xc3' is queued as 195,
    // not as -61. A 0xff in a script is queued as a pause, so it can't stand for a data byte.
    for (char c : raw) bytes_.push_back(c == Pause ? Timeout : static_cast<uint8_t>(c));
  }
  int Next(int TimeoutMs) override {
    // A read with a limit takes one pause and reports it, leaving later ones for later reads. A
    // blocking read (negative TimeoutMs) drops however many pauses stand in front and goes on to
    // the next byte or to End.
    while (!bytes_.empty() && bytes_.front() == Timeout) {
      bytes_.pop_front();
      if (TimeoutMs >= 0) return Timeout;
    }
    if (bytes_.empty()) return End;
    const int b = bytes_.front();
    bytes_.pop_front();
    return b;
  }

 private:
  std::deque<int> bytes_;
};

struct Decoded {
  std::vector<int> Bytes;  // the DOS ReadKey stream
  // One for each call of the callback, so it equals the length of Refused.
  int Beeps = 0;
  std::u32string Refused;  // the characters refused, as typed
};

// With utf8 false each byte is taken as a character of its own, as a Latin-1 terminal sends it.
Decoded Decode(const std::string& raw, bool utf8 = true) {
  ScriptedBytes source(raw);
  KeyDecoder decoder(source, utf8);
  Decoded d;
  // The test is >= 0 because 0 is a valid result: it is the first half of an extended key, whose
  // scan code comes from the next call. The callback runs inside ReadKey, so a refused character
  // adds to Beeps without ending the loop or adding to Bytes.
  for (int b; (b = decoder.ReadKey([&](char32_t C) {
         ++d.Beeps;
         d.Refused.push_back(C);
       })) >= 0;) d.Bytes.push_back(b);
  return d;
}

// Expected holds one number for a plain key and two for an extended one: Up is {0, 72}.
struct Case {
  const char* Key;
  std::string Raw;
  std::vector<int> Expected;
};

// The whole stream is compared, so a sequence cut short shows up as extra typed characters after
// the key. EXPECT is used instead of ASSERT so that one wrong key does not hide the rest of the
// table.
void Check(const char* terminal, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Decoded d = Decode(c.Raw);
    EXPECT_EQ(d.Bytes, c.Expected) << terminal << ": " << c.Key;
    EXPECT_EQ(d.Beeps, 0) << terminal << ": " << c.Key;
  }
}

// The keys the program reacts to, as every terminal sends them alike.
const std::vector<Case> kCommon = {
    {"Backspace (DEL)", "\x7f", {8}}, {"Backspace (BS)", "\x08", {8}}, {"Tab", "\t", {9}},
    {"Enter", "\r", {13}},           {"Ctrl-J", "\n", {13}},          {"Ctrl-Y", "\x19", {25}},
    {"ESC", "\x1b", {27}},           {"Ctrl-O", "\x0f", {15}},
};

}  // namespace

// DEL (127) and BS (8) both give 8, and CR and LF both give 13. The ESC case ends with the script,
// so here End and not a timeout settles that ESC stands alone.
TEST(KeyDecoder, PlainKeys) { Check("any", kCommon); }

// F1 to F4 come as ESC O and a letter, F5 to F10 as a number before the tilde. The numbers skip 16
// while the scan codes run on without a gap: 15 gives 63 and 17 gives 64.
TEST(KeyDecoder, Xterm) {
  Check("xterm", {
                     {"Shift-Tab", "\x1b[Z", {0, 15}},   {"F1", "\x1bOP", {0, 59}},
                     {"F2", "\x1bOQ", {0, 60}},          {"F3", "\x1bOR", {0, 61}},
                     {"F4", "\x1bOS", {0, 62}},          {"F5", "\x1b[15~", {0, 63}},
                     {"F6", "\x1b[17~", {0, 64}},        {"F7", "\x1b[18~", {0, 65}},
                     {"F8", "\x1b[19~", {0, 66}},        {"F9", "\x1b[20~", {0, 67}},
                     {"F10", "\x1b[21~", {0, 68}},       {"Home", "\x1b[H", {0, 71}},
                     {"Up", "\x1b[A", {0, 72}},          {"PgUp", "\x1b[5~", {0, 73}},
                     {"Left", "\x1b[D", {0, 75}},        {"Right", "\x1b[C", {0, 77}},
                     {"End", "\x1b[F", {0, 79}},         {"Down", "\x1b[B", {0, 80}},
                     {"PgDn", "\x1b[6~", {0, 81}},       {"Ins", "\x1b[2~", {0, 82}},
                     {"Del", "\x1b[3~", {0, 83}},        {"Ctrl-End", "\x1b[1;5F", {0, 117}},
                     {"Ctrl-Home", "\x1b[1;5H", {0, 119}},
                 });
}

TEST(KeyDecoder, XtermApplicationModeAndOlderForms) {
  // ESC O must lead to the same codes as ESC [ for the cursor keys. In the older Ctrl forms the
  // modifier digit stands directly before the letter, without the "1;" of the newer ones.
  Check("xterm app mode", {
                              {"Home", "\x1bOH", {0, 71}},       {"End", "\x1bOF", {0, 79}},
                              {"Up", "\x1bOA", {0, 72}},         {"Down", "\x1bOB", {0, 80}},
                              {"Right", "\x1bOC", {0, 77}},      {"Left", "\x1bOD", {0, 75}},
                              {"Ctrl-End (old)", "\x1bO5F", {0, 117}},
                              {"Ctrl-Home (old)", "\x1bO5H", {0, 119}},
                              {"keypad Enter", "\x1bOM", {13}},
                          });
}

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 6 is Ctrl
// with Shift, where Ctrl decides the code (117), and 9 is Meta, which counts as Alt (Up gives
// 152). Shift alone leaves End at 79 but moves F1 from 59 to 84.
TEST(KeyDecoder, XtermModifiersGiveThePcCodes) {
  Check("xterm modifiers", {
                               {"Shift-End", "\x1b[1;2F", {0, 79}},   {"Ctrl-Shift-End", "\x1b[1;6F", {0, 117}},
                               {"Ctrl-Left", "\x1b[1;5D", {0, 115}},  {"Ctrl-Right", "\x1b[1;5C", {0, 116}},
                               {"Ctrl-PgDn", "\x1b[6;5~", {0, 118}},  {"Shift-F1", "\x1b[1;2P", {0, 84}},
                               {"Ctrl-F9", "\x1b[20;5~", {0, 102}},   {"Alt-F10", "\x1b[21;3~", {0, 113}},
                               {"Alt-Home", "\x1b[1;3H", {0, 151}},   {"Meta-Up", "\x1b[1;9A", {0, 152}},
                               {"F11", "\x1b[23~", {0, 133}},         {"F12", "\x1b[24~", {0, 134}},
                           });
}

// Find and Select stand in for Home and End, so 1~ gives 71 and 4~ gives 79. With the modifier 5
// the same numbers give the Ctrl codes 119 and 117.
TEST(KeyDecoder, Vt220) {
  Check("vt220", {
                     {"F1", "\x1b[11~", {0, 59}},   {"F2", "\x1b[12~", {0, 60}},  {"F3", "\x1b[13~", {0, 61}},
                     {"F4", "\x1b[14~", {0, 62}},   {"F5", "\x1b[15~", {0, 63}},  {"F9", "\x1b[20~", {0, 67}},
                     {"F10", "\x1b[21~", {0, 68}},  {"PF1", "\x1bOP", {0, 59}},   {"Find", "\x1b[1~", {0, 71}},
                     {"Insert", "\x1b[2~", {0, 82}}, {"Remove", "\x1b[3~", {0, 83}},
                     {"Select", "\x1b[4~", {0, 79}}, {"Prev", "\x1b[5~", {0, 73}}, {"Next", "\x1b[6~", {0, 81}},
                     {"Up", "\x1b[A", {0, 72}},     {"Down", "\x1b[B", {0, 80}},  {"Right", "\x1b[C", {0, 77}},
                     {"Left", "\x1b[D", {0, 75}},   {"Ctrl-End", "\x1b[4;5~", {0, 117}},
                     {"Ctrl-Home", "\x1b[1;5~", {0, 119}},
                 });
}

// Here the final character carries the modifier: ~ none, ^ Ctrl, $ Shift, @ both. So 7~ is Home
// (71) and 7^ is Ctrl-Home (119). For the arrows a small letter marks it: ESC O a is Ctrl-Up, ESC
// [ a is Shift-Up, which stays 72.
TEST(KeyDecoder, Rxvt) {
  Check("rxvt", {
                    {"Home", "\x1b[7~", {0, 71}},        {"End", "\x1b[8~", {0, 79}},
                    {"Ctrl-Home", "\x1b[7^", {0, 119}},  {"Ctrl-End", "\x1b[8^", {0, 117}},
                    {"F1", "\x1b[11~", {0, 59}},         {"F9", "\x1b[20~", {0, 67}},
                    {"F10", "\x1b[21~", {0, 68}},        {"Shift-Tab", "\x1b[Z", {0, 15}},
                    {"Up", "\x1b[A", {0, 72}},           {"Down", "\x1b[B", {0, 80}},
                    {"Left", "\x1b[D", {0, 75}},         {"Right", "\x1b[C", {0, 77}},
                    {"PgUp", "\x1b[5~", {0, 73}},        {"PgDn", "\x1b[6~", {0, 81}},
                    {"Ins", "\x1b[2~", {0, 82}},         {"Del", "\x1b[3~", {0, 83}},
                    {"Ctrl-Up", "\x1bOa", {0, 141}},     {"Ctrl-Down", "\x1bOb", {0, 145}},
                    {"Ctrl-Right", "\x1bOc", {0, 116}},  {"Ctrl-Left", "\x1bOd", {0, 115}},
                    {"Shift-Up", "\x1b[a", {0, 72}},     {"Shift-Ins", "\x1b[2$", {0, 82}},
                    {"Ctrl-F1", "\x1b[11^", {0, 94}},    {"Ctrl-Shift-Home", "\x1b[7@", {0, 119}},
                });
}

// Home and End come as 1~ and 4~, and Ctrl-End must be understood both as 1;5F and as 4;5~.
TEST(KeyDecoder, TmuxAndScreen) {
  Check("tmux/screen", {
                           {"Home", "\x1b[1~", {0, 71}},         {"End", "\x1b[4~", {0, 79}},
                           {"F1", "\x1bOP", {0, 59}},            {"F9", "\x1b[20~", {0, 67}},
                           {"F10", "\x1b[21~", {0, 68}},         {"Up", "\x1b[A", {0, 72}},
                           {"Down", "\x1b[B", {0, 80}},          {"Left", "\x1b[D", {0, 75}},
                           {"Right", "\x1b[C", {0, 77}},         {"PgUp", "\x1b[5~", {0, 73}},
                           {"PgDn", "\x1b[6~", {0, 81}},         {"Ins", "\x1b[2~", {0, 82}},
                           {"Del", "\x1b[3~", {0, 83}},          {"Shift-Tab", "\x1b[Z", {0, 15}},
                           {"Ctrl-End", "\x1b[1;5F", {0, 117}},  {"Ctrl-Home", "\x1b[1;5H", {0, 119}},
                           {"Ctrl-End (screen)", "\x1b[4;5~", {0, 117}},
                       });
}

// The second bracket belongs to the sequence and changes the meaning of the letter: ESC [ [ A is
// F1 (59), while ESC [ A is Up (72). Were the sequence ended at that bracket, the letter would
// arrive as typed text.
TEST(KeyDecoder, LinuxConsole) {
  Check("linux", {
                     {"F1", "\x1b[[A", {0, 59}},  {"F2", "\x1b[[B", {0, 60}},  {"F3", "\x1b[[C", {0, 61}},
                     {"F4", "\x1b[[D", {0, 62}},  {"F5", "\x1b[[E", {0, 63}},  {"F6", "\x1b[17~", {0, 64}},
                     {"F9", "\x1b[20~", {0, 67}}, {"F10", "\x1b[21~", {0, 68}}, {"Home", "\x1b[1~", {0, 71}},
                     {"End", "\x1b[4~", {0, 79}}, {"Ins", "\x1b[2~", {0, 82}},  {"Del", "\x1b[3~", {0, 83}},
                     {"PgUp", "\x1b[5~", {0, 73}}, {"PgDn", "\x1b[6~", {0, 81}}, {"Up", "\x1b[A", {0, 72}},
                     {"Down", "\x1b[B", {0, 80}}, {"Left", "\x1b[D", {0, 75}},  {"Right", "\x1b[C", {0, 77}},
                     {"Shift-Tab", "\x1b[Z", {0, 15}},
                 });
}

// The structure screen's keys: Ctrl-N, Ctrl-T and Ctrl-U come as control
// characters from every terminal; Ctrl-Up and Ctrl-Down as the PC's scan
// codes 141 and 145 from xterm (both forms), tmux and screen, VT220
// emulators with modifiers, and rxvt. The Linux console sends its plain
// arrows for them: there the screen's fields are moved from other terminals only.
TEST(KeyDecoder, TheStructureScreensKeys) {
  // A control character passes through as its own single byte, so Ctrl-T is 20 with no 0 before
  // it. Shift added to Ctrl-Up changes nothing: the modifier 6 gives 141 just as 5 does.
  Check("structure screen", {
                                {"Ctrl-N", "\x0e", {14}},                {"Ctrl-T", "\x14", {20}},
                                {"Ctrl-U", "\x15", {21}},                {"Ctrl-Up (xterm)", "\x1b[1;5A", {0, 141}},
                                {"Ctrl-Down (xterm)", "\x1b[1;5B", {0, 145}}, {"Ctrl-Up (old xterm)", "\x1bO5A", {0, 141}},
                                {"Ctrl-Down (old xterm)", "\x1bO5B", {0, 145}}, {"Ctrl-Up (rxvt)", "\x1bOa", {0, 141}},
                                {"Ctrl-Down (rxvt)", "\x1bOb", {0, 145}},  {"Ctrl-End", "\x1b[1;5F", {0, 117}},
                                {"Ctrl-Shift-Up", "\x1b[1;6A", {0, 141}},
                            });
}

// The grid's keys: Ctrl-G is a plain control character; Shift-F4 and
// Shift-F6 as each terminal sends them (xterm, tmux and screen with xterm
// keys by the modifier parameter, rxvt and the Linux console by numbers of
// their own).
TEST(KeyDecoder, GridKeys) {
  // Shifted function keys count up from 84 for F1, so Shift-F4 is 84 + 3 = 87 whether it comes as
  // 1;2S or as 26~. With Ctrl the count starts at 94, which makes 26^ 97.
  Check("grid", {
                    {"Ctrl-G", "\x07", {7}},
                    {"F3 (xterm)", "\x1bOR", {0, 61}},
                    {"Shift-F4 (xterm)", "\x1b[1;2S", {0, 87}},
                    {"Shift-F6 (xterm)", "\x1b[17;2~", {0, 89}},
                    {"Shift-F4 (rxvt, linux)", "\x1b[26~", {0, 87}},
                    {"Shift-F6 (rxvt, linux)", "\x1b[29~", {0, 89}},
                    {"Shift-F3 (rxvt)", "\x1b[25~", {0, 86}},
                    {"Shift-F10 (rxvt)", "\x1b[34~", {0, 93}},
                    {"Ctrl-Shift-F4 (rxvt)", "\x1b[26^", {0, 97}},
                    {"F7, F8", "\x1b[18~", {0, 65}},
                });
}

TEST(KeyDecoder, KeysInARowStayApart) {
  // There is no pause in this script: a sequence has to end at its final letter by itself, or the
  // b after Up would be lost.
  EXPECT_EQ(Decode("a\x1b[Ab\x1bOP\r").Bytes, (std::vector<int>{'a', 0, 72, 'b', 0, 59, 13}));
}

TEST(KeyDecoder, EscapeAloneAndTwice) {
  // ESC, then a pause: the ESC key. What follows the pause is typed.
  EXPECT_EQ(Decode("\x1b" "\xff" "[A").Bytes, (std::vector<int>{27, '[', 'A'}));
  // Each pause ends one ESC, so the second one starts afresh.
  EXPECT_EQ(Decode("\x1b" "\xff" "\x1b" "\xff").Bytes, (std::vector<int>{27, 27}));
  // Two ESCs without a pause between them also count as two keys once a pause follows. Without
  // that pause, ESC ESC [ A is one unknown sequence and is dropped, as the next test expects.
  EXPECT_EQ(Decode("\x1b\x1b" "\xff").Bytes, (std::vector<int>{27, 27}));
  EXPECT_EQ(Decode("\x1b\x1b" "\xff" "x").Bytes, (std::vector<int>{27, 27, 'x'}));
}

// Each script is followed by a z that must be the only key left: a sequence given up too early
// would leave its tail as typed characters, and one read too far would swallow the z. The long
// number does not fit a signed 64-bit integer, yet has to be consumed up to its tilde. After ESC a
// two-byte letter goes as a whole, and so does an Enter.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const std::vector<std::string> unknown = {
      "\x1b[99~",     "\x1b[1;5X",   "\x1b[?1;2c",    "\x1b[200~", "\x1bOx",   "\x1b[5A",
      "\x1b[[Z",      "\x1bx",       "\x1b\x1b[A",    "\x1b\x1bOP", "\x1b[1 q", "\x1b[12345678901234567890~",
      "\x1b[" "\xff", "\x1bO" "\xff",       "\x1b\xc3\xa9",  "\x1b\r",
  };
  for (const std::string& raw : unknown) {
    const Decoded d = Decode(raw + "z");
    EXPECT_EQ(d.Bytes, std::vector<int>{'z'}) << testing::PrintToString(raw);
    EXPECT_EQ(d.Beeps, 0) << testing::PrintToString(raw);
  }
}

TEST(KeyDecoder, BrokenOffSequenceLeavesTheInterruptingKey) {
  // A control character can't be part of the parameters, so Enter ends the sequence and still
  // counts as a key. This differs from Enter directly after ESC, which is dropped.
  EXPECT_EQ(Decode("\x1b[1;\r").Bytes, std::vector<int>{13});
  // The pause gives the sequence up, so the x is typed. Without the pause it would be taken as the
  // final letter.
  EXPECT_EQ(Decode("\x1b[1" "\xff" "x").Bytes, std::vector<int>{'x'});
}

// Only an LF directly after a CR is swallowed; an LF alone is Enter, as in kCommon.
TEST(KeyDecoder, EnterAsCrLfIsOneKeyAndNulIsDropped) {
  EXPECT_EQ(Decode("\r\n").Bytes, std::vector<int>{13});
  EXPECT_EQ(Decode("\r\r").Bytes, (std::vector<int>{13, 13}));
  // The length is passed because a plain literal would end at the NUL. Had the NUL come through as
  // 0, the b after it (98) would look like the scan code of an extended key.
  EXPECT_EQ(Decode(std::string("a\0b", 3)).Bytes, (std::vector<int>{'a', 'b'}));
}

// Two or three bytes come in and a single one goes out: c3 a9 is U+00E9, which gives 0x82. Such
// codes have no 0 before them, and even 0xFF must arrive as a positive number, not as the end of
// input.
TEST(KeyDecoder, Utf8LettersArriveAsCp437) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"\xc3\xa9", 0x82},      // é
      {"\xc3\xa4", 0x84},      // ä
      {"\xc3\xbc", 0x81},      // ü
      {"\xc2\xa3", 0x9C},      // £
      {"\xe2\x96\x91", 0xB0},  // ░
      {"\xe2\x95\x90", 0xCD},  // ═
      {"\xc3\x9f", 0xE1},      // ß
      {"\xc3\x91", 0xA5},      // Ñ
      {"\xc2\xa0", 0xFF},      // no-break space
  };
  for (const auto& [raw, code] : cases) {
    const Decoded d = Decode(raw);
    EXPECT_EQ(d.Bytes, std::vector<int>{code}) << testing::PrintToString(raw);
    EXPECT_EQ(d.Beeps, 0);
  }
}

TEST(KeyDecoder, CharacterWithoutCp437FormIsRefusedWithTheBeep) {
  // The euro sign, a smiley (the glyph of byte 1: never a control key), an
  // emoji, ø: each is told as the character typed, so that it can be named.
  const std::vector<std::pair<std::string, char32_t>> cases = {
      {"\xe2\x82\xac", U'\u20AC'}, {"\xe2\x98\xba", U'\u263A'}, {"\xf0\x9f\x98\x80", U'\U0001F600'}, {"\xc3\xb8", U'\u00F8'}};
  for (const auto& [raw, typed] : cases) {
    // The a shows that a refusal takes up exactly the character's own bytes and that decoding goes
    // on behind it.
    const Decoded d = Decode(raw + "a");
    EXPECT_EQ(d.Bytes, std::vector<int>{'a'}) << testing::PrintToString(raw);
    EXPECT_EQ(d.Beeps, 1) << testing::PrintToString(raw);
    EXPECT_EQ(d.Refused, std::u32string(1, typed)) << testing::PrintToString(raw);
  }
}

TEST(KeyDecoder, MalformedUtf8IsDroppedSilently) {
  // A lone continuation byte, a lead byte without its continuation, an overlong form and a
  // surrogate (ed a0 80 would be U+D800) are not characters. So there is nothing to name and no
  // beep, unlike a valid character that the page lacks.
  for (const std::string raw : {"\x80", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xff\xfe"}) {
    const Decoded d = Decode(raw + "a");
    EXPECT_EQ(d.Bytes, std::vector<int>{'a'}) << testing::PrintToString(raw);
    EXPECT_EQ(d.Beeps, 0);
  }
  // Two literals, because "\xc3A" would be read as one hex escape.
  EXPECT_EQ(Decode("\xc3" "A").Bytes, std::vector<int>{'A'});  // the lead byte alone is dropped
}

TEST(KeyDecoder, Latin1TerminalTypesOneByteCharacters) {
  // A Latin-1 byte equals the character's Unicode number, so 0xE9 is U+00E9 and still goes through
  // the table to 0x82.
  EXPECT_EQ(Decode("\xe9\xfc", false).Bytes, (std::vector<int>{0x82, 0x81}));
  const Decoded d = Decode("\xa4", false);  // the currency sign: no CP437 form
  EXPECT_TRUE(d.Bytes.empty());
  EXPECT_EQ(d.Beeps, 1);
  EXPECT_EQ(d.Refused, U"\u00A4");
}

TEST(KeyDecoder, TypedCharactersBecomeTheTablePagesBytes) {
  // Hides the Case above, since here the page varies and a beep can be the right answer.
  struct Case {
    const char* Page;
    std::string Raw;
    std::vector<int> Expected;
    int Beeps;
  };
  // The same letter fares differently by page: U+042F is 0xDF in CP1251 but is refused with a beep
  // in 1252. With UTF-8 as the page a character arrives as several ReadKey results, so the emoji
  // refused under CP437 comes through here as four bytes.
  const std::vector<Case> cases = {
      {"CP1251", "\xd0\xaf" "a", {0xDF, 'a'}, 0},              // Я
      {"CP866", "\xd0\x96", {0x86}, 0},                        // Ж
      {"1252", "\xe2\x82\xac", {0x80}, 0},                     // €
      {"1252", "\xd0\xaf" "a", {'a'}, 1},                      // Я: not in Windows-1252
      {"CP850", "\xc3\xb8", {0x9B}, 0},                        // ø
      {"UTF-8", "\xc3\xa9" "b", {0xC3, 0xA9, 'b'}, 0},         // é as its two bytes
      {"UTF-8", "\xe2\x82\xac", {0xE2, 0x82, 0xAC}, 0},        // €
      {"UTF-8", "\xf0\x9f\x98\x80", {0xF0, 0x9F, 0x98, 0x80}, 0},
  };
  for (const Case& c : cases) {
    // Has to stand before Decode and live until it is done, because the decoder is not told the
    // page by any argument here.
    CodePageInUse page(c.Page);
    const Decoded d = Decode(c.Raw);
    EXPECT_EQ(d.Bytes, c.Expected) << c.Page << " " << testing::PrintToString(c.Raw);
    EXPECT_EQ(d.Beeps, c.Beeps) << c.Page;
  }
}
