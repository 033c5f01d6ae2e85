/*
 * Derives the terminal's traits from plain strings, so that the decisions in TraitsFrom depend on
 * its arguments alone and only TraitsFromEnvironment reads the environment. Names are lowered
 * first, which makes the comparisons independent of case.
 */
#include "platform/TerminalTraits.h"

#include <cstdlib>

namespace {

std::string Lower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A variable that is set but empty counts as unset.
bool Set(const char* s) { return s && *s; }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool TermHasColours(const std::string& Term) {
  const std::string t = Lower(Term.c_str());
  if (t.empty() || t == "dumb") return false;
  // Tested before the monochrome names, so "vt100-color" has colours although it starts with
  // "vt100".
  if (t.find("color") != std::string::npos || t.find("colour") != std::string::npos) return true;
  if (EndsWith(t, "-m") || EndsWith(t, "-mono") || t.find("-mono-") != std::string::npos) return false;
  // Compared as prefixes, so variants such as "vt220-8bit" are covered too; an unknown type is
  // taken to have colours.
  for (const char* mono : {"vt52", "vt100", "vt102", "vt220", "vt320", "vt420"})
    if (StartsWith(t, mono)) return false;
  return true;
}

TerminalTraits TraitsFrom(const char* Term, const char* NoColor, const char* LcAll, const char* LcCtype,
                          const char* Lang) {
  TerminalTraits traits;
  const std::string term = Lower(Term);
  traits.Colour = !Set(NoColor) && TermHasColours(term);
  traits.LinuxConsole = term == "linux" || StartsWith(term, "linux-");
  // The character set is that of the first locale variable set, as for the C library.
  const char* locale = Set(LcAll) ? LcAll : Set(LcCtype) ? LcCtype : Set(Lang) ? Lang : "C";
  // Only the chosen variable counts: LC_ALL=C with LANG=en_US.UTF-8 gives Utf8 false.
  const std::string l = Lower(locale);
  traits.Utf8 = l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
  return traits;
}

TerminalTraits TraitsFromEnvironment() {
  return TraitsFrom(std::getenv("TERM"), std::getenv("NO_COLOR"), std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                    std::getenv("LANG"));
}
