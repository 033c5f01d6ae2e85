// The command line: rovana [--codepage NAME] [table [index]], --help, --version.
#pragma once
#include <string>

struct CommandLine {
  enum class Action { Run, Help, Version, Wrong };
  Action What = Action::Run;
  bool HasArguments = false;  // a table was named: no file picker
  std::string Table;          // without a trailing ".dbf"
  std::string TableExtension = ".DBF";  // the ".dbf" dropped, in the case typed
  std::string Index;          // without a trailing ".ndx"; empty for none
  std::string Tag;            // --tag NAME: the structural index's tag that orders the records
  std::string CodePage;       // --codepage: the table's code page; empty to let the table tell
  std::string Problem;        // what is wrong with the line (Action::Wrong)
  int Epoch = 1930;           // --epoch YYYY: two-digit years typed into blank dates are YYYY to YYYY + 99
  bool Century = false;       // --century: dates shown and typed as MM/DD/YYYY
  bool AlternateScreen = true;  // --no-alternate-screen: drawn on the shell's own screen
  // --structure TABLE: the table's structure screen first; --create TABLE
  // (without a field list): a new table laid out on that screen.
  bool Structure = false;
  bool Create = false;
};

// Further arguments after the index are ignored.
CommandLine ParseCommandLine(int argc, const char* const* argv);
std::string UsageText();
// The expression language in a few lines: what --help of the verbs that take
// an expression shows.
std::string ExpressionHelpText();
// Name without a trailing Extension (".DBF", ".NDX") in any case.
std::string WithoutExtension(const std::string& Name, const char* Extension);
std::string VersionText();
