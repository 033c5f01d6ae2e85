/*
 * Turns the arguments of the interactive program into a CommandLine and holds the help texts.
 * ParseCommandLine walks the arguments once, letting the two option helpers move its index past a
 * value they use up, and collects whatever is no option as names. The table and index are filled
 * in after the loop, when the number of names is known, and then the options that depend on them
 * are checked. Errors are not printed here: they come back as Action::Wrong with the text in
 * Problem.
 */
#include "app/CommandLine.h"

#include <string_view>
#include <vector>

#include "platform/CodePage.h"

#include "util/Strings.h"

// The engines append their own extension, so one typed by the user is dropped.
std::string WithoutExtension(const std::string& Name, const char* Extension) {
  // Extension has to be given in capitals, because only the end of Name is converted before the
  // two are compared. The name must be longer than the extension, so a file called just .dbf keeps
  // its name. For people.dbf, 10 - 4 leaves the 6 characters of people.
  const std::size_t n = std::char_traits<char>::length(Extension);
  if (Name.size() > n && UpperCase(Name.substr(Name.size() - n)) == Extension) return Name.substr(0, Name.size() - n);
  return Name;
}

namespace {

// --codepage NAME or --codepage=NAME at argv[i] (i moves past its value);
// false when argv[i] is something else. The name must be a page iconv knows.
bool CodePageOption(int argc, const char* const* argv, int& i, CommandLine& Line) {
  const std::string_view arg = argv[i];
  const std::string_view option = "--codepage";
  // This compares the beginning only; what follows the option's name is sorted out below.
  if (arg.substr(0, option.size()) != option) return false;
  std::string name;
  if (arg.size() == option.size()) {
    // The option stands last on the line. True is returned all the same, because the argument was
    // recognised; the caller learns of the error from Action::Wrong.
    if (i + 1 >= argc) {
      Line.What = CommandLine::Action::Wrong;
      Line.Problem = "--codepage needs a code page name";
      return true;
    }
    // Moving i keeps the caller's loop from meeting the value again and taking it for a table's
    // name.
    name = argv[++i];
  } else if (arg[option.size()] == '=') {
    name = std::string(arg.substr(option.size() + 1));
  } else {
    // A longer word such as --codepages merely begins like the option. ParseCommandLine goes on to
    // report it as unknown.
    return false;
  }
  std::string why;
  if (!CodePage::Named(name, &why)) {
    Line.What = CommandLine::Action::Wrong;
    Line.Problem = why;
  }
  Line.CodePage = name;
  return true;
}

// --epoch YYYY (or --epoch=YYYY) and --century at argv[i]: how dates are
// typed and shown; false when argv[i] is neither.
bool DateOption(int argc, const char* const* argv, int& i, CommandLine& Line) {
  const std::string_view arg = argv[i];
  if (arg == "--century") {
    Line.Century = true;
    return true;
  }
  const std::string_view option = "--epoch";
  std::string year;
  if (arg == option) {
    // When no argument is left, year stays empty and fails the digit test below, so the missing
    // value needs no message of its own.
    if (i + 1 < argc) year = argv[++i];
  } else if (arg.substr(0, option.size() + 1) == "--epoch=") {
    year = std::string(arg.substr(option.size() + 1));
  } else {
    return false;
  }
  // The digits are checked before std::stoi runs, so it is not called on text it would throw on,
  // and four digits cannot overflow an int. A sign is refused as well. The limit of 9900 keeps the
  // last year of the span, 9900 + 99 = 9999, within four digits.
  const bool digits = !year.empty() && year.size() <= 4 && year.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(year) > 9900) {
    Line.What = CommandLine::Action::Wrong;
    Line.Problem = "--epoch needs a year from 0 to 9900 (YYYY)";
    return true;
  }
  Line.Epoch = std::stoi(year);
  return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // The pointers are into argv, which outlives this call; the names are copied into the result
  // after the loop.
  std::vector<const char*> names;  // the arguments that are not options
  bool optionsEnded = false;        // after "--" every argument is a name
  for (int i = 1; i < argc; ++i) {
    const std::string_view given = argv[i];
    // A lone - and an empty argument count as names. The test for an ended option list comes
    // first, so that after -- even --help is a name.
    if (optionsEnded || given == "-" || given.empty() || given[0] != '-') {
      names.push_back(argv[i]);
      continue;
    }
    if (given == "--") {
      optionsEnded = true;
      continue;
    }
    // Either helper may have moved i, while given still shows the option itself. They return true
    // for a faulty value too, so Wrong has to be looked at before the loop goes on.
    if (CodePageOption(argc, argv, i, line) || DateOption(argc, argv, i, line)) {
      if (line.What == CommandLine::Action::Wrong) return line;
      continue;
    }
    if (given == "--tag" || given.substr(0, 6) == "--tag=") {
      // The form --tag=NAME carries its value with it, so the test for a following argument
      // applies to the bare --tag alone.
      if (given == "--tag" && i + 1 >= argc) {
        line.What = CommandLine::Action::Wrong;
        line.Problem = "--tag needs the name of a tag of the table's structural index";
        return line;
      }
      // The 6 is the length of --tag= with its equals sign, so --tag=CITY gives CITY. The bare
      // form takes the next argument as it stands, even one beginning with a dash.
      line.Tag = given == "--tag" ? argv[++i] : std::string(given.substr(6));
      continue;
    }
    if (given == "--no-alternate-screen") {
      line.AlternateScreen = false;
      continue;
    }
    if (std::string_view(argv[i]) == "--structure" || std::string_view(argv[i]) == "--create") {
      (std::string_view(argv[i]) == "--create" ? line.Create : line.Structure) = true;
      continue;
    }
    // This returns at once, so arguments after --help are not looked at and cannot turn it into an
    // error. A faulty option before it has already returned.
    if (given == "--help" || given == "-h") {
      line.What = CommandLine::Action::Help;
      return line;
    }
    if (given == "--version" || given == "-V") {
      line.What = CommandLine::Action::Version;
      return line;
    }
    // Anything else that looks like an option is one we do not have: said
    // before any screen is drawn, never taken for a table's name.
    line.What = CommandLine::Action::Wrong;
    line.Problem = "unknown option '" + std::string(given) + "' (rovana --help lists them)";
    return line;
  }
  // Without a name HasArguments stays false and Table stays empty; the checks below then refuse
  // the options that need a table.
  if (names.size() > 0) {
    line.HasArguments = true;
    line.Table = Capped(WithoutExtension(names[0], ".DBF"));
    // A name typed with its extension opens that very file, also beside one
    // whose extension differs only in case.
    const std::string typed = names[0];
    // Table is shorter than what was typed when an extension was dropped, and the rest is that
    // extension as typed: people.dbf gives people and .dbf. For plain people the default .DBF
    // stands.
    if (line.Table.size() < typed.size()) line.TableExtension = typed.substr(line.Table.size());
  }
  // Only .ndx is dropped, so people.ntx keeps the extension that tells its format.
  if (names.size() > 1) line.Index = Capped(WithoutExtension(names[1], ".NDX"));
  // A tag goes with exactly one name, the table's. A second name is an index file, which would set
  // an order of its own.
  if (!line.Tag.empty() && (names.size() > 1 || names.empty())) {
    line.What = CommandLine::Action::Wrong;
    line.Problem = names.empty() ? "--tag needs a table name" : "--tag and an index file: one order at most";
  }
  // This waits until the loop is over because the table may be named before or after the option.
  // When both options are given, the message speaks of --create.
  if ((line.Create || line.Structure) && names.empty()) {
    line.What = CommandLine::Action::Wrong;
    line.Problem = std::string(line.Create ? "--create" : "--structure") + " needs a table name";
  }
  return line;
}

std::string UsageText() {
  return "Usage: rovana [table [index]]   (options may stand anywhere)\n"
         "Reads, writes and edits a dBase III table (DBF, its DBT memo file and an\n"
         "NDX index, a Clipper NTX or a FoxPro IDX index) on the terminal; dBase IV,\n"
         "FoxPro and Visual FoxPro tables too (dBase 7 read-only). Names are given\n"
         "without extension; a trailing .dbf or .ndx is dropped. An NTX or IDX index\n"
         "is named with its extension (people.ntx). Without a table the files of the\n"
         "current directory are offered.\n"
         "Index formats read and written: NDX, NTX, IDX, and the structural index\n"
         "of a FoxPro table (CDX) or a dBase IV table (MDX), which opens with the\n"
         "table and is kept on every write, every tag (FOR, unique, candidate,\n"
         "descending). The table opens in record order until a tag or index is chosen.\n"
         "Unique NTX and IDX files, FOR IDX files and descending NTX files are kept.\n"
         "\n"
         "  --tag NAME       order the records by tag NAME of the structural index\n"
         "  --codepage NAME  the code page of the table's text: a name iconv knows\n"
         "                   (CP850, CP866, ISO-8859-2, UTF-8) or a number (850, 1252);\n"
         "                   without it the .cpg file beside the table, then the\n"
         "                   header's language driver byte, then CP437 decide\n"
         "  --epoch YYYY     a two-digit year typed into an empty date field is one of\n"
         "                   the 100 years from YYYY on (default 1930: 1930-2029);\n"
         "                   typed over a date, it is the year nearest that date's\n"
         "  --century        show and type dates with four-digit years, MM/DD/YYYY\n"
         "  --structure      open the table on its structure screen (Ctrl-T there\n"
         "                   from the record form and the grid)\n"
         "  --create         lay out a new table on the structure screen; saved, it\n"
         "                   opens in Append (ESC makes no file)\n"
         "  --ignore-structural-index  write a table whose structural index (.CDX,\n"
         "                   .MDX) cannot be kept here (missing, damaged, a tag whose\n"
         "                   key or collation this program cannot compute); that\n"
         "                   index is then not kept and must be rebuilt (without\n"
         "                   the option such a table is read-only)\n"
         "  --no-alternate-screen  draw on the terminal's own screen, which keeps the\n"
         "                   last screen on the way out (for terminals without an\n"
         "                   alternate screen); by default the shell's screen comes\n"
         "                   back as it was\n"
         "  -h, --help       show this text and exit\n"
         "  -V, --version    show the version and exit\n"
         "  --               every argument after it is a name, even one beginning\n"
         "                   with -\n"
         "\n"
         "Without a terminal, for scripts (each with --help of its own):\n"
         "  rovana --check TABLE [INDEX ...]         report what is wrong\n"
         "  rovana --index TABLE EXPRESSION [INDEX]  make an index\n"
         "  rovana --index TABLE EXPRESSION --tag NAME [--for CONDITION]\n"
         "                                           make or rebuild a tag of the\n"
         "                                           structural index (.CDX, .MDX)\n"
         "  rovana --pack TABLE [INDEX ...]          remove the deleted records\n"
         "  rovana --repair TABLE [INDEX ...]        mend a header that disagrees with\n"
         "                                           the files, and the indexes named\n"
         "  rovana --export TABLE [FILE]             the records as CSV or JSON Lines\n"
         "  rovana --import FILE TABLE [INDEX ...]   rows of CSV or JSON Lines appended\n"
         "  rovana --create TABLE \"NAME C(30), ...\" a new, empty table\n"
         "  rovana --count TABLE [--where EXPRESSION] the number of records\n"
         "  rovana --replace TABLE [INDEX ...] \"FIELD WITH EXPRESSION, ...\"\n"
         "         [--where EXPRESSION]            change fields over the whole table\n"
         "\n" +
         ExpressionHelpText();
}

// Kept in one function because UsageText and the help of --count and --replace all end with it; a
// change here shows in each of them.
std::string ExpressionHelpText() {
  return "Expressions (keys, --where, --replace, the grid's F6 X) are dBase's, names\n"
         "of fields and functions in any case:\n"
         "  values     NAME (a field), \"text\" 'text' [text], 12.5, .T. .F. .Y. .N.\n"
         "  operators  highest first: ( ); unary + -; ^ **; * / %; + -; = == <> # !=\n"
         "             < > <= >= $; .NOT.; .AND.; .OR.\n"
         "             + joins texts, - joins with the left side's trailing blanks\n"
         "             moved to the end; date + days, date - date; a $ b: text a\n"
         "             occurs in b; = compares as much as the right side holds\n"
         "             (\"Oslofjord\" = \"Oslo\" is true), == the whole texts\n"
         "  functions  UPPER LOWER TRIM RTRIM LTRIM ALLTRIM SUBSTR LEFT RIGHT AT LEN\n"
         "             SPACE REPLICATE PADL PADR PADC ASC CHR STR STRZERO VAL INT\n"
         "             ABS ROUND MOD MAX MIN DTOS DTOC CTOD DATE YEAR MONTH DAY DOW\n"
         "             CDOW CMONTH IIF EMPTY DELETED RECNO\n"
         "  examples   CITY = \"Oslo\" .AND. SALARY > 1000    UPPER(NAME)\n"
         "             DTOS(BORN) + NAME    STR(AGE, 3) + NAME    \"berg\" $ LOWER(NAME)\n";
}

// The std::string comes first because + cannot join two plain literals.
std::string VersionText() { return std::string("rovana ") + ROVANA_VERSION + "\n"; }
