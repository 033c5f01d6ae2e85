// The command line: rovana [table [index]], --help, --version.
#pragma once
#include <string>

struct CommandLine {
  enum class Action { Run, Help, Version };
  Action What = Action::Run;
  bool HasArguments = false;  // a table was named: no file picker
  std::string Table;          // without a trailing ".dbf"
  std::string TableExtension = ".DBF";  // the ".dbf" dropped, in the case typed
  std::string Index;          // without a trailing ".ndx"; empty for none
};

// Further arguments after the index are ignored.
CommandLine ParseCommandLine(int argc, const char* const* argv);
std::string UsageText();
std::string VersionText();
