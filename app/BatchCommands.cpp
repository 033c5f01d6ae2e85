/*
 * Turns the command line into a BatchCommand and carries that out, giving an exit status. Parsing
 * prints nothing: at the first thing wrong it fills Fault and returns early, and the run step
 * prints that fault with the verb's help text. The run step settles help and faults before it
 * touches signal handling, then hands the work to the functions of BatchOperations. It relies on
 * what parsing has checked, so a command filled in some other way must keep the same rules.
 */
#include "app/BatchCommands.h"

#include <cstdio>
#include <string_view>

#include "app/BatchOperations.h"
#include "platform/StopRequest.h"
#include "app/CommandLine.h"
#include "index/TagFile.h"
#include "util/Strings.h"

namespace {

// The match is exact and minds case: "--Check" or "--check=X" gives None, and parsing then leaves
// the other arguments unread.
BatchCommand::Kind KindOf(std::string_view Option) {
  if (Option == "--check") return BatchCommand::Kind::Check;
  if (Option == "--index") return BatchCommand::Kind::Index;
  if (Option == "--pack") return BatchCommand::Kind::Pack;
  if (Option == "--repair") return BatchCommand::Kind::Repair;
  return BatchCommand::Kind::None;
}

}  // namespace

BatchCommand ParseBatchCommand(int argc, const char* const* argv) {
  BatchCommand c;
  // With argc 1, argv[1] is the null pointer, from which no string_view may be made.
  if (argc < 2) return c;
  c.What = KindOf(argv[1]);
  if (c.What == BatchCommand::Kind::None) return c;
  std::vector<std::string> words;
  // Arguments that are no option of the verb collect in words in their order: the table first,
  // then the expression for --index, then index names.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // There is no continue here, so "--help" also lands in words; that does no harm, as the Help
    // return below comes before words is looked at.
    if (arg == "--help") c.Help = true;
    // --index: --tag NAME and --for CONDITION, each with its value.
    if (c.What == BatchCommand::Kind::Index && (arg == "--tag" || arg == "--for")) {
      // The option takes the next argument as its value whatever it looks like, so only the end of
      // the line counts as a missing value.
      if (i + 1 >= argc) {
        c.Fault = std::string(arg) + (arg == "--tag" ? " needs a tag name" : " needs a condition");
        return c;
      }
      (arg == "--tag" ? c.Tag : c.Condition) = argv[++i];
      continue;
    }
    if (c.What == BatchCommand::Kind::Index && (arg == "--unique" || arg == "--descending" || arg == "--candidate")) {
      (arg == "--unique" ? c.Unique : arg == "--descending" ? c.Descending : c.Candidate) = true;
      continue;
    }
    words.emplace_back(arg);
  }
  // Help returns ahead of the checks on words, so "--pack --help" without a table is no fault.
  if (c.Help) return c;
  if (words.empty()) {
    c.Fault = "no table named";
    return c;
  }
  // The operations add the extension themselves, as CheckCommand does with Name + ".DBF", so a
  // name typed with it has to lose it here.
  c.Table = Capped(WithoutExtension(words[0], ".DBF"));
  std::size_t first = 1;
  if (c.What == BatchCommand::Kind::Index) {
    if (words.size() < 2) {
      c.Fault = "no key expression given";
      return c;
    }
    // Table, expression and one index make three words. An expression with blanks that the shell
    // has split ends here too: T LAST + FIRST gives four words.
    if (words.size() > 3) {
      c.Fault = "one index file at most";
      return c;
    }
    // IndexCommand receives only the expression and the file name, so without a tag these settings
    // would be dropped unnoticed.
    if ((!c.Condition.empty() || c.Unique || c.Descending || c.Candidate) && c.Tag.empty()) {
      c.Fault = "--for, --unique, --descending and --candidate go with --tag (a tag keeps them)";
      return c;
    }
    // TagCommand receives no index name, so a file named beside a tag would be ignored without a
    // word.
    if (!c.Tag.empty() && words.size() > 2) {
      c.Fault = "--tag and an index file: one at most";
      return c;
    }
    c.Expression = words[1];
    first = 2;
  }
  // Only ".NDX" is taken off: a name ending in .NTX or .IDX keeps its ending, which selects the
  // kind of index to make.
  for (std::size_t i = first; i < words.size(); ++i) c.Indexes.push_back(WithoutExtension(words[i], ".NDX"));
  // The new index is named after the table when no name is given.
  if (c.What == BatchCommand::Kind::Index && c.Indexes.empty()) c.Indexes.push_back(c.Table);
  // For --index, Indexes now holds exactly one name; with --tag that is the table's own name and
  // goes unused.
  return c;
}

// The same text serves --help on standard output and a fault on standard error.
std::string BatchHelpText(BatchCommand::Kind What) {
  switch (What) {
    case BatchCommand::Kind::Check:
      return "Usage: rovana --check TABLE [INDEX ...]\n"
             "Reads the table, its memo file and the named indexes whole and reports,\n"
             "one line per problem on standard output, what is wrong: the header against\n"
             "the file's size and record count, deletion flags and field texts their\n"
             "types do not allow, memo pointers and their chains of blocks, each index's\n"
             "tree, and whether its keys and records agree with the table; the same for\n"
             "every tag of the table's structural index (.CDX, .MDX), its FOR condition\n"
             "and uniqueness applied. Nothing is written. Exit status 0 when nothing is\n"
             "wrong, 1 otherwise.\n";
    case BatchCommand::Kind::Index:
      return "Usage: rovana --index TABLE EXPRESSION [INDEX]\n"
             "Makes the index INDEX.NDX (TABLE.NDX when no name is given) of the table\n"
             "(a Clipper index when INDEX is named with the extension .NTX, a FoxPro\n"
             "IDX when named with .IDX)\n"
             "on EXPRESSION, an expression of the table's fields: field names joined by\n"
             "\"+\" (NAME, AGE, LAST+FIRST) or keys such as UPPER(NAME), DTOS(BORN)+NAME\n"
             "and STR(AGE,3)+NAME. A numeric or date result gives a numeric index, a text\n"
             "a character index as wide as the text. The new file replaces an existing\n"
             "one only once it is complete (through a link, the file it leads to). The\n"
             "table's data and memo files, read-only files, FIFOs, devices and folders\n"
             "are refused.\n"
             "\n"
             "       rovana --index TABLE EXPRESSION --tag NAME [--for CONDITION]\n"
             "              [--unique] [--descending] [--candidate]\n"
             "Makes tag NAME (up to 10 characters) in the table's structural index, or\n"
             "builds it anew: TABLE.CDX for a FoxPro or Visual FoxPro table, TABLE.MDX\n"
             "for a dBase IV table, made when there is none (the header then says the\n"
             "table has it). With --for, the tag holds only the records for which\n"
             "CONDITION (a logical expression) is true. --unique: only the first record\n"
             "of each key; --descending: the keys in reverse order; --candidate: a\n"
             "second record with a key already held is refused (Visual FoxPro's\n"
             "candidate key; a CDX only). The structural index opens with the table\n"
             "and every tag is kept on every write.\n"
             "Progress is shown on standard error when that is a terminal.\n"
             "Exit status 0 on success, 1 on failure (the message on standard error).\n"
             "\n" +
             ExpressionHelpText();
    case BatchCommand::Kind::Pack:
      return "Usage: rovana --pack TABLE [INDEX ...]\n"
             "Removes the records marked deleted for good, compacts the memo file and\n"
             "builds the named indexes anew (packing renumbers the records: indexes not\n"
             "named are stale afterwards; every tag of the structural index is built\n"
             "anew with the table). An interruption leaves the old table or the\n"
             "new one whole. Progress is shown on standard error when that is a terminal.\n"
             "Exit status 0 on success, 1 on failure (the message on standard error).\n";
    case BatchCommand::Kind::Repair:
      return "Usage: rovana --repair TABLE [INDEX ...]\n"
             "Reports every problem --check finds, then mends what can be mended without\n"
             "guessing: the record count from the whole records the file holds (a partial\n"
             "last record is reported and not counted), the end marker, the 0Dh after the\n"
             "field descriptors, the memo file's next free block, and each named index\n"
             "that is wrong, built anew, and the structural index (.CDX, .MDX) when the\n"
             "check finds fault with it, every tag of it. Each file it changes is first\n"
             "copied beside itself (NAME.DBF.repair-backup, ...); the mended files are\n"
             "written aside and renamed into place, so an interruption leaves the old\n"
             "table or the mended one. What cannot be mended without guessing (a memo\n"
             "pointer beyond the memo file, a missing memo file, a field holding bytes\n"
             "of no type, a tag of another collation) is reported and left as it is.\n"
             "Exit status 0 when the table is sound afterwards, 1 otherwise, 2 on bad\n"
             "arguments.\n";
    // None is listed instead of a default, so a compiler that checks enum switches can point out a
    // Kind added later without a text.
    case BatchCommand::Kind::None:
      break;
  }
  return {};
}

int RunBatchCommand(const BatchCommand& Command) {
  // Help goes before Fault because both can be set: "--index --help --tag" lacks the tag's name,
  // yet shows the help and returns 0.
  if (Command.Help) {
    std::fputs(BatchHelpText(Command.What).c_str(), stdout);
    return 0;
  }
  if (!Command.Fault.empty()) {
    std::fprintf(stderr, "rovana: %s\n%s", Command.Fault.c_str(), BatchHelpText(Command.What).c_str());
    // For --repair, 1 already means that the table is not sound, so bad arguments get 2:
    // "--repair" alone returns 2, "--pack" alone 1.
    return Command.What == BatchCommand::Kind::Repair ? 2 : 1;
  }
  // The verbs that write stop at a signal as after a failure; the check,
  // which writes nothing, ends at once.
  if (Command.What == BatchCommand::Kind::Check) EndOnStopSignals();
  else CatchStopSignals();
  // Each operation's status is passed on unchanged, so the 128 + signal number of a stopped verb
  // reaches the shell.
  switch (Command.What) {
    case BatchCommand::Kind::Check:
      return CheckCommand(Command.Table, Command.Indexes);
    case BatchCommand::Kind::Index:
      if (!Command.Tag.empty()) {
        TagInfo tag;
        tag.Name = Command.Tag;
        tag.Expression = Command.Expression;
        tag.Condition = Command.Condition;
        tag.Unique = Command.Unique;
        tag.Descending = Command.Descending;
        tag.Candidate = Command.Candidate;
        return TagCommand(Command.Table, tag);
      }
      // front() needs a name to be there; parsing sees to it by falling back to the table's name.
      return IndexCommand(Command.Table, Command.Expression, Command.Indexes.front());
    case BatchCommand::Kind::Pack:
      return BatchPackCommand(Command.Table, Command.Indexes);
    case BatchCommand::Kind::Repair:
      return RepairCommand(Command.Table, Command.Indexes);
    case BatchCommand::Kind::None:
      break;
  }
  // Reached only with None, which counts as a failure.
  return 1;
}
