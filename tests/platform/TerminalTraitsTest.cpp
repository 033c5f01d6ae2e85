/*
 * Checks how environment values become terminal traits and how these give the start mode, 3 for
 * colour or 7 for monochrome. TraitsFrom takes the values as arguments, with nullptr for an unset
 * variable, so no case has to change the environment of the test process.
 */
#include <gtest/gtest.h>

#include "platform/TerminalTraits.h"

TEST(TerminalTraits, StartModeFollowsNoColorAndTerm) {
  struct Case {
    const char* Term;
    const char* NoColor;
    uint8_t Mode;
  };
  // A known beginning is not enough for colour: "xterm" and "linux" give 3, "xterm-mono" and
  // "linux-m" give 7. A NO_COLOR that is not empty turns even xterm-256color to 7.
  const Case cases[] = {
      {"xterm-256color", nullptr, 3}, {"xterm", nullptr, 3},     {"screen", nullptr, 3},
      {"tmux-256color", nullptr, 3},  {"linux", nullptr, 3},     {"rxvt-unicode", nullptr, 3},
      {"vt220-color", nullptr, 3},    {"xterm-256color", "1", 7}, {"xterm", "", 3},  // empty NO_COLOR counts as unset
      {"dumb", nullptr, 7},           {"", nullptr, 7},          {nullptr, nullptr, 7},
      {"vt100", nullptr, 7},          {"VT220", nullptr, 7},     {"xterm-mono", nullptr, 7},
      {"linux-m", nullptr, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartModeOf(TraitsFrom(c.Term, c.NoColor, nullptr, nullptr, "C.UTF-8")), c.Mode)
        << (c.Term ? c.Term : "(unset)") << " NO_COLOR=" << (c.NoColor ? c.NoColor : "(unset)");
}

TEST(TerminalTraits, LinuxConsole) {
  EXPECT_TRUE(TraitsFrom("linux", nullptr, nullptr, nullptr, nullptr).LinuxConsole);
  EXPECT_FALSE(TraitsFrom("xterm", nullptr, nullptr, nullptr, nullptr).LinuxConsole);
}

TEST(TerminalTraits, Utf8FromTheFirstLocaleVariableSet) {
  EXPECT_TRUE(TraitsFrom("xterm", nullptr, nullptr, nullptr, "C.UTF-8").Utf8);
  EXPECT_TRUE(TraitsFrom("xterm", nullptr, nullptr, "de_DE.utf8", "C").Utf8);
  // The first value that is not empty decides alone: "C" here outweighs the UTF-8 locale in the
  // last place.
  EXPECT_FALSE(TraitsFrom("xterm", nullptr, "C", nullptr, "en_US.UTF-8").Utf8);
  EXPECT_TRUE(TraitsFrom("xterm", nullptr, "", nullptr, "en_US.UTF-8").Utf8);  // empty counts as unset
  EXPECT_FALSE(TraitsFrom("xterm", nullptr, nullptr, nullptr, "de_DE.ISO-8859-1").Utf8);
  EXPECT_FALSE(TraitsFrom("xterm", nullptr, nullptr, nullptr, nullptr).Utf8);
}
