#include "app/CommandLine.h"

#include <string_view>

#include "util/Strings.h"

namespace {

// The engines append their own extension, so one typed by the user is dropped.
std::string WithoutExtension(const std::string& Name, const char* Extension) {
  const std::size_t n = std::char_traits<char>::length(Extension);
  if (Name.size() > n && UpperCase(Name.substr(Name.size() - n)) == Extension) return Name.substr(0, Name.size() - n);
  return Name;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      line.What = CommandLine::Action::Help;
      return line;
    }
    if (arg == "--version") {
      line.What = CommandLine::Action::Version;
      return line;
    }
  }
  if (argc > 1) {
    line.HasArguments = true;
    line.Table = Capped(WithoutExtension(argv[1], ".DBF"));
    // A name typed with its extension opens that very file, also beside one
    // whose extension differs only in case.
    const std::string typed = argv[1];
    if (line.Table.size() < typed.size()) line.TableExtension = typed.substr(line.Table.size());
  }
  if (argc > 2) line.Index = Capped(WithoutExtension(argv[2], ".NDX"));
  return line;
}

std::string UsageText() {
  return "Usage: rovana [table [index]]\n"
         "Reads, writes and edits a dBase III table (DBF, its DBT memo file and an\n"
         "NDX index) on the terminal. Names are given without extension; a trailing\n"
         ".dbf or .ndx is dropped. Without a table the files of the current\n"
         "directory are offered.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n";
}

std::string VersionText() { return std::string("rovana ") + ROVANA_VERSION + "\n"; }
