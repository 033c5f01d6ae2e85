/*
 * Parses and starts the verbs that run without a terminal. ParseDataCommand takes the verb from
 * the first argument, sorts the others into options and plain words, then gives the words their
 * places according to the verb. It prints nothing and does not stop at an error: the first one is
 * kept in Fault, and RunDataCommand shows it with the verb's help. RunDataCommand also settles how
 * stop signals are met for the verbs that need it, then hands over to the verb's own command and
 * passes its exit status on.
 */
#include "app/DataCommands.h"

#include <cstdio>
#include <string_view>

#include "app/CommandLine.h"
#include "app/CountCommand.h"
#include "app/CreateCommand.h"
#include "app/ReplaceCommand.h"
#include "app/ExportCommand.h"
#include "app/ImportCommand.h"
#include "platform/StopRequest.h"
#include "platform/CodePage.h"
#include "util/Strings.h"

namespace {

// The exit status the help texts promise for wrong arguments, kept apart from the 1 of a run that
// failed.
constexpr int BadArguments = 2;

// The whole word has to match, in small letters: --Export and --export=x both give Kind::None,
// which ParseDataCommand hands back as no data command.
DataCommand::Kind KindOf(std::string_view Option) {
  if (Option == "--export") return DataCommand::Kind::Export;
  if (Option == "--import") return DataCommand::Kind::Import;
  if (Option == "--create") return DataCommand::Kind::Create;
  if (Option == "--count") return DataCommand::Kind::Count;
  if (Option == "--replace") return DataCommand::Kind::Replace;
  return DataCommand::Kind::None;
}

// The comma added to the list closes the last name inside the loop, so the trimming is written
// once. Blanks around a name go, empty names are passed over, and order and repeats stay: " NAME,
// AGE,," gives NAME and AGE.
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
  // The size is tested first because for a shorter name the subtraction would wrap round and
  // substr would throw. A name that is nothing but the extension does not match.
  return Name.size() > e.size() && UpperCase(Name.substr(Name.size() - e.size())) == UpperCase(e);
}

}  // namespace

// Kind::None in the result tells the caller that the line holds no verb to run here. With any
// other kind the result may still carry a Fault, so its fields are to be used only after that has
// been looked at, as RunDataCommand does.
DataCommand ParseDataCommand(int argc, const char* const* argv) {
  DataCommand c;
  if (argc < 2) return c;
  c.What = KindOf(argv[1]);
  if (c.What == DataCommand::Kind::None) return c;
  const bool exporting = c.What == DataCommand::Kind::Export;
  const bool importing = c.What == DataCommand::Kind::Import;
  // The verbs that choose records by a condition.
  const bool choosing = exporting || c.What == DataCommand::Kind::Count || c.What == DataCommand::Kind::Replace;
  std::vector<std::string> words;
  // Later faults are dropped because they may follow from the first. A --format at the end of the
  // line first faults for its missing value, then again because the empty text is no known format;
  // the user should read the former.
  const auto fault = [&](const std::string& Text) {
    if (c.Fault.empty()) c.Fault = Text;
  };
  // The verb itself is argv[1], so the options and words begin at 2.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option with its value as the next argument or after "=".
    const auto value = [&](const char* Option, std::string& Into) {
      const std::string o = Option;
      if (arg == o) {
        // The i is the loop's own, captured by reference, so ++i also keeps the loop from reading
        // the value as a word. The value is taken as it stands, even when it begins with dashes. A
        // missing value still returns true, since the option was recognised.
        if (i + 1 >= argc) fault(o + " needs a value");
        else Into = argv[++i];
        return true;
      }
      // The comparison takes in the equals sign: for --where=AGE > 30 it covers 8 characters, and
      // the value is what follows them. A longer option name that merely begins alike does not
      // match.
      if (arg.compare(0, o.size() + 1, o + "=") == 0) {
        Into = arg.substr(o.size() + 1);
        return true;
      }
      return false;
    };
    // Holds a value until its branch has checked it. The conditions below test the verb before
    // they call value(), because value() moves i: called first, it would swallow the argument
    // after an option that the verb does not have.
    std::string text;
    if (arg == "--help") {
      c.Help = true;
    } else if (value("--codepage", c.CodePage)) {
      std::string why;
      // A page is checked while parsing, before any file is touched. CreateTableFiles counts on
      // this, as it uses the page found under the name directly.
      if (!CodePage::Named(c.CodePage, &why)) fault(why);
    } else if ((exporting || importing) && value("--format", text)) {
      const std::string f = UpperCase(text);
      if (f == "CSV") c.Form = DataCommand::Format::Csv;
      else if (f == "JSONL") c.Form = DataCommand::Format::JsonLines;
      else if (f == "JSON") c.Form = DataCommand::Format::Json;
      else fault("--format is csv, json or jsonl, not \"" + text + "\"");
    } else if (exporting && value("--fields", text)) {
      c.Fields = SplitNames(text);
      // A list of nothing but commas and blanks ends up here, as SplitNames passes over empty
      // names.
      if (c.Fields.empty()) fault("--fields needs field names, as in --fields NAME,AGE");
    } else if (exporting && value("--index", c.Index)) {
      c.Index = WithoutExtension(c.Index, ".NDX");
    } else if (choosing && arg == "--deleted") {
      c.Deleted = true;
    } else if (choosing && value("--where", c.Where)) {
      // A condition of blanks is refused, and so is an empty one, which could no longer be told
      // from a command without --where. A script whose variable is empty gets a message instead of
      // a run over every record.
      if (c.Where.find_first_not_of(' ') == std::string::npos) fault("--where needs a condition, as in --where \"AGE > 30\"");
    } else if (importing && arg == "--ignore-extra") {
      c.IgnoreExtra = true;
    } else if (importing && value("--missing", text)) {
      if (text == "blank") c.MissingBlank = true;
      else fault("--missing takes blank (the table's fields the file has no column for left blank), not \"" + text + "\"");
    } else if (importing && arg == "--create") {
      // Here --create is an option of the import; as the first argument it is a verb of its own.
      c.CreateTable = true;
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      // An option that belongs to another verb arrives here too, such as --fields with --count,
      // because its branch above was closed to this verb. Words with a single dash are let
      // through, since - names the standard output.
      fault("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  // Help is returned before the words are counted, so a verb with --help alone is no error.
  // RunDataCommand looks at Help before Fault, so a fault found on the way does not hide the text.
  if (c.Help) return c;
  // --create TABLE without a field list lays the table out on the structure
  // screen, in the program on the terminal.
  if (c.What == DataCommand::Kind::Create && words.size() == 1 && c.Fault.empty()) return DataCommand{};
  const auto table = [&](const std::string& Typed) {
    c.Table = Capped(WithoutExtension(Typed, ".DBF"));
    // What was cut from the end is kept as typed: people.Dbf gives the table people with the
    // extension .Dbf. Without one, TableExtension is left alone.
    if (c.Table.size() < Typed.size()) c.TableExtension = Typed.substr(c.Table.size());
  };
  switch (c.What) {
    case DataCommand::Kind::Export:
      if (words.empty()) fault("no table named");
      else if (words.size() > 2) fault("one table and one output file at most");
      else {
        table(words[0]);
        // With no file named the - goes in, in which FormatFor finds no extension, so the output
        // is CSV unless --format says otherwise.
        c.File = words.size() > 1 ? words[1] : "-";
      }
      break;
    case DataCommand::Kind::Import:
      if (words.size() < 2) fault(words.empty() ? "no file to import named" : "no table named");
      else {
        c.File = words[0];
        table(words[1]);
        // From the third word on they are indexes. Only .ndx is dropped; a name ending in .ntx or
        // .idx keeps its extension.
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
    case DataCommand::Kind::Count:
      if (words.size() != 1) fault(words.empty() ? "no table named" : "one table, nothing more (the condition after --where)");
      else table(words[0]);
      break;
    case DataCommand::Kind::Replace:
      if (words.size() < 2) fault(words.empty() ? "no table named" : "no replacements given, as in \"SALARY WITH SALARY * 1.1\"");
      else {
        table(words[0]);
        // The last word is the replacement list, so the loop stops one short of it. Of the four
        // words PEOPLE, A, B and "AGE WITH 1", i takes 1 and 2, which makes A and B the indexes.
        // An index typed after the list would be taken for the list.
        for (std::size_t i = 1; i + 1 < words.size(); ++i) c.Indexes.push_back(WithoutExtension(words[i], ".NDX"));
        c.Replace = words.back();
      }
      break;
    case DataCommand::Kind::None:
      break;
  }
  return c;
}

// The option given outweighs the file's name, and any other name means CSV. The two endings may be
// tested in either order, as a name in .jsonl does not end in .json.
DataCommand::Format FormatFor(const DataCommand& Command) {
  if (Command.Form != DataCommand::Format::ByName) return Command.Form;
  if (EndsWith(Command.File, ".jsonl")) return DataCommand::Format::JsonLines;
  if (EndsWith(Command.File, ".json")) return DataCommand::Format::Json;
  return DataCommand::Format::Csv;
}

// The limits, defaults and options named in these texts are plain words, so a change in the
// parsing above has to be carried over by hand. The same text serves for --help on standard output
// and after a fault on standard error.
std::string DataHelpText(DataCommand::Kind What) {
  switch (What) {
    case DataCommand::Kind::Export:
      return "Usage: rovana --export TABLE [FILE] [options]\n"
             "Writes the table's live records to FILE, or to standard output when FILE\n"
             "is - or absent: CSV (RFC 4180, a header row of the field names, CR LF line\n"
             "ends), one JSON array of objects (a record an object, one a line) or JSON\n"
             "Lines (one object a record), chosen by --format or by FILE's extension\n"
             "(.csv, .json, .jsonl). Text is converted to UTF-8; C without its\n"
             "trailing blanks, N as the number stored, D as YYYY-MM-DD, L as true or\n"
             "false, memos as their text with LF line ends; empty (JSON: null) for no\n"
             "date, no number and a ? logical. The table is not written.\n"
             "\n"
             "  --format csv|json|jsonl  the output's format\n"
             "  --fields A,B,C      these fields, in this order\n"
             "  --index INDEX       the records in the order of INDEX.NDX\n"
             "  --deleted           the records marked deleted too, and a _deleted column\n"
             "  --where EXPRESSION  only the records for which it is true (rovana --help)\n"
             "  --codepage NAME     the code page of the table's text (as for the program)\n"
             "Progress is shown on standard error when that is a terminal. FILE is\n"
             "replaced only once it is complete (through a link, the file it leads to);\n"
             "a FIFO or a device is written into. The table's own files, read-only\n"
             "files, folders and other kinds of file are refused.\n"
             "Bytes that are no text of the code page go out as U+FFFD, counted in a\n"
             "warning; a memo that cannot be read goes out empty, named with its record\n"
             "and field, and the exit status is 1. Two fields of one name go out as\n"
             "NAME and NAME_2.\n"
             "Exit status 0 on success, 1 on failure (the message on standard error),\n"
             "2 when the arguments are wrong.\n";
    case DataCommand::Kind::Import:
      return "Usage: rovana --import FILE TABLE [INDEX ...] [options]\n"
             "Appends the rows of FILE (CSV with a header row, or JSON: one array of\n"
             "objects or JSON Lines, told by the file's first character; by --format or\n"
             "by FILE's extension, else CSV) to TABLE. Columns are matched to fields\n"
             "by name, whatever their case; a _deleted column marks records deleted.\n"
             "Each value is checked as typed entry checks it (too long for C, not a\n"
             "number for N, not a YYYY-MM-DD or MM/DD/YYYY date for D, not a logical\n"
             "for L) and converted to the table's code page. Every row is checked before\n"
             "anything is written: the first 20 problems are listed with their line and\n"
             "column, and nothing is appended. The named indexes are kept up to date.\n"
             "\n"
             "  --format csv|json|jsonl  the file's format (json and jsonl read alike)\n"
             "  --ignore-extra      columns without a field are passed over\n"
             "  --missing blank     the table's fields the file has no column for are left\n"
             "                      blank (without it such a file is refused)\n"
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
    case DataCommand::Kind::Count:
      return "Usage: rovana --count TABLE [--where EXPRESSION] [--deleted]\n"
             "Prints the number of the table's records for which the logical EXPRESSION\n"
             "is true (every record without --where). Records marked deleted are left\n"
             "out unless --deleted is given. The table is not written.\n"
             "\n"
             "  --where EXPRESSION  the condition, as in --where 'CITY = \"Oslo\" .AND. AGE > 30'\n"
             "  --deleted           the records marked deleted too\n"
             "Exit status 0 on success, 1 on failure (the message on standard error),\n"
             "2 when the arguments are wrong.\n"
             "\n" +
             ExpressionHelpText();
    case DataCommand::Kind::Replace:
      return "Usage: rovana --replace TABLE [INDEX ...] \"FIELD WITH EXPRESSION [, ...]\"\n"
             "                              [--where EXPRESSION] [--deleted]\n"
             "dBase's REPLACE ... FOR over the whole table: in every record for which the\n"
             "--where EXPRESSION is true (every record without it; records marked\n"
             "deleted only with --deleted), each FIELD takes the value of its\n"
             "EXPRESSION, in the order given (a later expression sees the values put in\n"
             "before it). Each value goes in as a typed value would: a text cut or\n"
             "padded to the field, a number rounded to its decimals, a text read as a\n"
             "number, a date (YYYYMMDD or MM/DD/YY) or a logical (T, Y, F, N). When one\n"
             "value would not fit (a text cut, a number too wide, a text that is no\n"
             "number, date or logical), nothing is written: the values are listed with\n"
             "the first examples of each field, and the exit status is 1. Otherwise the\n"
             "records are written to a new file beside the table, which takes the\n"
             "table's place by a rename, so that an interruption leaves the old table or\n"
             "the new one; the named indexes are built anew, and the number of records\n"
             "changed is printed. Memo fields and the binary fields of other dialects\n"
             "cannot be replaced. Progress is shown on standard error when that is a\n"
             "terminal.\n"
             "\n"
             "  --where EXPRESSION  the records to change\n"
             "  --deleted           the records marked deleted too\n"
             "Exit status 0 on success, 1 on failure (the message on standard error),\n"
             "2 when the arguments are wrong.\n"
             "\n" +
             ExpressionHelpText();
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
  // Nothing has been opened at this point: a command with a fault leaves the files as they are.
  // The message comes before the help text, both on standard error, so a script reading standard
  // output gets none of it.
  if (!Command.Fault.empty()) {
    std::fprintf(stderr, "rovana: %s\n%s", Command.Fault.c_str(), DataHelpText(Command.What).c_str());
    return BadArguments;
  }
  switch (Command.What) {
    case DataCommand::Kind::Export:
      // The signals are set up before the command starts, so that a stop during its first steps is
      // already caught.
      CatchStopSignals();  // a stop leaves no output file
      return ExportCommand(Command);
    case DataCommand::Kind::Import:
      CatchStopSignals();  // it stops as after a failure: nothing imported
      return ImportCommand(Command);
    case DataCommand::Kind::Create:
      return CreateCommand(Command);
    case DataCommand::Kind::Count:
      EndOnStopSignals();  // it writes nothing
      return CountCommand(Command);
    case DataCommand::Kind::Replace:
      CatchStopSignals();  // it stops as after a failure: nothing replaced
      return ReplaceCommand(Command);
    case DataCommand::Kind::None:
      break;
  }
  // Reached with Kind::None alone, since the other cases return their command's status; a caller
  // that passes such a command gets a failure and no message.
  return 1;
}
