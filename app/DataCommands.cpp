#include "app/DataCommands.h"

#include <cstdio>
#include <string_view>

#include "app/CommandLine.h"
#include "app/CreateCommand.h"
#include "app/ExportCommand.h"
#include "app/ImportCommand.h"
#include "platform/StopRequest.h"
#include "platform/CodePage.h"
#include "util/Strings.h"

namespace {

constexpr int BadArguments = 2;

DataCommand::Kind KindOf(std::string_view Option) {
  if (Option == "--export") return DataCommand::Kind::Export;
  if (Option == "--import") return DataCommand::Kind::Import;
  if (Option == "--create") return DataCommand::Kind::Create;
  return DataCommand::Kind::None;
}

std::vector<std::string> SplitNames(const std::string& List) {
  std::vector<std::string> names;
  std::string name;
  for (char c : List + ",") {
    if (c != ',') {
      name += c;
      continue;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (!name.empty()) names.push_back(name);
    name.clear();
  }
  return names;
}

bool EndsWith(const std::string& Name, const char* Extension) {
  const std::string e = Extension;
  return Name.size() > e.size() && UpperCase(Name.substr(Name.size() - e.size())) == UpperCase(e);
}

}  // namespace

DataCommand ParseDataCommand(int argc, const char* const* argv) {
  DataCommand c;
  if (argc < 2) return c;
  c.What = KindOf(argv[1]);
  if (c.What == DataCommand::Kind::None) return c;
  const bool exporting = c.What == DataCommand::Kind::Export;
  const bool importing = c.What == DataCommand::Kind::Import;
  std::vector<std::string> words;
  const auto fault = [&](const std::string& Text) {
    if (c.Fault.empty()) c.Fault = Text;
  };
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option with its value as the next argument or after "=".
    const auto value = [&](const char* Option, std::string& Into) {
      const std::string o = Option;
      if (arg == o) {
        if (i + 1 >= argc) fault(o + " needs a value");
        else Into = argv[++i];
        return true;
      }
      if (arg.compare(0, o.size() + 1, o + "=") == 0) {
        Into = arg.substr(o.size() + 1);
        return true;
      }
      return false;
    };
    std::string text;
    if (arg == "--help") {
      c.Help = true;
    } else if (value("--codepage", c.CodePage)) {
      std::string why;
      if (!CodePage::Named(c.CodePage, &why)) fault(why);
    } else if ((exporting || importing) && value("--format", text)) {
      const std::string f = UpperCase(text);
      if (f == "CSV") c.Form = DataCommand::Format::Csv;
      else if (f == "JSONL" || f == "JSON") c.Form = DataCommand::Format::JsonLines;
      else fault("--format is csv or jsonl, not \"" + text + "\"");
    } else if (exporting && value("--fields", text)) {
      c.Fields = SplitNames(text);
      if (c.Fields.empty()) fault("--fields needs field names, as in --fields NAME,AGE");
    } else if (exporting && value("--index", c.Index)) {
      c.Index = WithoutExtension(c.Index, ".NDX");
    } else if (exporting && arg == "--deleted") {
      c.Deleted = true;
    } else if (importing && arg == "--ignore-extra") {
      c.IgnoreExtra = true;
    } else if (importing && arg == "--create") {
      c.CreateTable = true;
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      fault("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  if (c.Help) return c;
  // --create TABLE without a field list lays the table out on the structure
  // screen, in the program on the terminal.
  if (c.What == DataCommand::Kind::Create && words.size() == 1 && c.Fault.empty()) return DataCommand{};
  const auto table = [&](const std::string& Typed) {
    c.Table = Capped(WithoutExtension(Typed, ".DBF"));
    if (c.Table.size() < Typed.size()) c.TableExtension = Typed.substr(c.Table.size());
  };
  switch (c.What) {
    case DataCommand::Kind::Export:
      if (words.empty()) fault("no table named");
      else if (words.size() > 2) fault("one table and one output file at most");
      else {
        table(words[0]);
        c.File = words.size() > 1 ? words[1] : "-";
      }
      break;
    case DataCommand::Kind::Import:
      if (words.size() < 2) fault(words.empty() ? "no file to import named" : "no table named");
      else {
        c.File = words[0];
        table(words[1]);
        for (std::size_t i = 2; i < words.size(); ++i) c.Indexes.push_back(WithoutExtension(words[i], ".NDX"));
      }
      break;
    case DataCommand::Kind::Create:
      if (words.size() != 2) fault(words.empty() ? "no table named" : words.size() == 1 ? "no fields given" : "a table and its fields, nothing more (the fields in quotes)");
      else {
        table(words[0]);
        c.Structure = words[1];
      }
      break;
    case DataCommand::Kind::None:
      break;
  }
  return c;
}

DataCommand::Format FormatFor(const DataCommand& Command) {
  if (Command.Form != DataCommand::Format::ByName) return Command.Form;
  if (EndsWith(Command.File, ".jsonl") || EndsWith(Command.File, ".json")) return DataCommand::Format::JsonLines;
  return DataCommand::Format::Csv;
}

std::string DataHelpText(DataCommand::Kind What) {
  switch (What) {
    case DataCommand::Kind::Export:
      return "Usage: rovana --export TABLE [FILE] [options]\n"
             "Writes the table's live records to FILE, or to standard output when FILE\n"
             "is - or absent: CSV (RFC 4180, a header row of the field names, CR LF line\n"
             "ends) or JSON Lines (one object a record), chosen by --format or by FILE's\n"
             "extension (.csv, .jsonl, .json). Text is converted to UTF-8; C without its\n"
             "trailing blanks, N as the number stored, D as YYYY-MM-DD, L as true or\n"
             "false, memos as their text with LF line ends; empty (JSON: null) for no\n"
             "date, no number and a ? logical. The table is not written.\n"
             "\n"
             "  --format csv|jsonl  the output's format\n"
             "  --fields A,B,C      these fields, in this order\n"
             "  --index INDEX       the records in the order of INDEX.NDX\n"
             "  --deleted           the records marked deleted too, and a _deleted column\n"
             "  --codepage NAME     the code page of the table's text (as for the program)\n"
             "Progress is shown on standard error when that is a terminal. FILE is\n"
             "replaced only once it is complete.\n"
             "Exit status 0 on success, 1 on failure (the message on standard error),\n"
             "2 when the arguments are wrong.\n";
    case DataCommand::Kind::Import:
      return "Usage: rovana --import FILE TABLE [INDEX ...] [options]\n"
             "Appends the rows of FILE (CSV with a header row, or JSON Lines; by --format\n"
             "or by FILE's extension, else CSV) to TABLE. Columns are matched to fields\n"
             "by name, whatever their case; a _deleted column marks records deleted.\n"
             "Each value is checked as typed entry checks it (too long for C, not a\n"
             "number for N, not a YYYY-MM-DD or MM/DD/YYYY date for D, not a logical\n"
             "for L) and converted to the table's code page. Every row is checked before\n"
             "anything is written: the first 20 problems are listed with their line and\n"
             "column, and nothing is appended. The named indexes are kept up to date.\n"
             "\n"
             "  --format csv|jsonl  the file's format\n"
             "  --ignore-extra      columns without a field are passed over\n"
             "  --create            make TABLE, when it does not exist, with a structure\n"
             "                      chosen from the data (printed on standard output)\n"
             "  --codepage NAME     the code page of the table's text (as for the program)\n"
             "Exit status 0 on success, 1 on failure (the message on standard error),\n"
             "2 when the arguments are wrong.\n";
    case DataCommand::Kind::Create:
      return "Usage: rovana --create TABLE \"NAME C(30), AGE N(3,0), BORN D, ACTIVE L, NOTES M\"\n"
             "Makes a new, empty dBase III table (and its DBT memo file when a field is\n"
             "M). Fields are separated by commas: a name of up to 10 letters, digits and\n"
             "_ (beginning with a letter), then its type: C(width) up to 254, N(width,\n"
             "decimals) up to 19 wide with up to 15 decimals, D, L or M. Up to 128\n"
             "fields and 4000 bytes a record. An existing file is never replaced.\n"
             "Without the fields (rovana --create TABLE) the table is laid out on the\n"
             "structure screen instead, and opens in Append once saved.\n"
             "\n"
             "  --codepage NAME     the code page of the text: the header's language\n"
             "                      driver byte says it (a .cpg file where there is none)\n"
             "Exit status 0 on success, 1 on failure (the message on standard error),\n"
             "2 when the arguments are wrong.\n";
    case DataCommand::Kind::None:
      break;
  }
  return {};
}

int RunDataCommand(const DataCommand& Command) {
  if (Command.Help) {
    std::fputs(DataHelpText(Command.What).c_str(), stdout);
    return 0;
  }
  if (!Command.Fault.empty()) {
    std::fprintf(stderr, "rovana: %s\n%s", Command.Fault.c_str(), DataHelpText(Command.What).c_str());
    return BadArguments;
  }
  switch (Command.What) {
    case DataCommand::Kind::Export:
      CatchStopSignals();  // a stop leaves no output file
      return ExportCommand(Command);
    case DataCommand::Kind::Import:
      CatchStopSignals();  // it stops as after a failure: nothing imported
      return ImportCommand(Command);
    case DataCommand::Kind::Create:
      return CreateCommand(Command);
    case DataCommand::Kind::None:
      break;
  }
  return 1;
}
