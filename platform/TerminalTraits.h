// What the program needs to know of the terminal it runs on, read from the
// environment once at start: whether it shows colours, whether the locale's
// characters are UTF-8, and whether it is the Linux console (which shows
// bright colours through bold and sets the cursor shape its own way).
#pragma once
#include <cstdint>
#include <string>

struct TerminalTraits {
  bool Colour = true;
  bool Utf8 = true;
  bool LinuxConsole = false;
  // The screen is drawn on the terminal's alternate screen (DEC private mode
  // 1049), so that the shell's screen comes back as it was on the way out.
  bool AlternateScreen = false;
};

// From the values of TERM, NO_COLOR, LC_ALL, LC_CTYPE and LANG (null when unset).
TerminalTraits TraitsFrom(const char* Term, const char* NoColor, const char* LcAll, const char* LcCtype,
                          const char* Lang);
TerminalTraits TraitsFromEnvironment();

// False for terminal types known to show no colours: an empty or "dumb" TERM,
// the monochrome VT terminals and the "-m" / "-mono" variants.
bool TermHasColours(const std::string& Term);

// The video mode found at start: 7 (monochrome) without colours, else 3.
inline uint8_t StartModeOf(const TerminalTraits& Traits) { return Traits.Colour ? 3 : 7; }
