// The data verbs, for scripts, run without a terminal on the engine code of
// the program:
//   rovana --export TABLE [FILE]         the records as CSV or JSON Lines
//   rovana --import FILE TABLE [INDEX ...] rows of CSV or JSON Lines appended
//   rovana --create TABLE "NAME C(30), AGE N(3,0), ..."  a new empty table
//   rovana --count TABLE [--where EXPRESSION]  the number of records
//   rovana --replace TABLE [INDEX ...] "FIELD WITH EXPRESSION, ..." [--where EXPRESSION]
// Each takes --help. Exit status 0 on success, 1 on failure with the message
// on standard error, 2 when the arguments are wrong.
#pragma once
#include <string>
#include <vector>

struct DataCommand {
  enum class Kind { None, Export, Import, Create, Count, Replace };
  enum class Format { ByName, Csv, Json, JsonLines };  // Json: one array of the records
  Kind What = Kind::None;
  bool Help = false;
  std::string Table;                    // without a trailing ".dbf"
  std::string TableExtension = ".DBF";  // the ".dbf" dropped, in the case typed
  std::string File;                     // --export's FILE ("-" for standard output), --import's FILE
  Format Form = Format::ByName;         // --format, else FILE's extension, else CSV
  std::string CodePage;                 // --codepage; empty to let the table tell
  std::string Index;                    // --export --index: the order
  std::vector<std::string> Fields;      // --export --fields A,B,C
  std::vector<std::string> Indexes;     // --import, --replace: indexes kept current
  std::string Structure;                // --create: the field list
  std::string Replace;                  // --replace: "FIELD WITH EXPRESSION, ..."
  std::string Where;                    // --where: the condition; empty for every record
  bool Deleted = false;                 // --export, --count, --replace: the deleted records too
  bool IgnoreExtra = false;             // --import --ignore-extra
  bool MissingBlank = false;            // --import --missing blank: fields the file lacks left blank
  bool CreateTable = false;             // --import --create
  std::string Fault;                    // what is wrong with the arguments; empty when nothing
};

// What None when the first argument names no data verb.
DataCommand ParseDataCommand(int argc, const char* const* argv);
std::string DataHelpText(DataCommand::Kind What);
// The format for File: --format, else by its extension (.csv, .jsonl, .json), else CSV.
DataCommand::Format FormatFor(const DataCommand& Command);
// Runs it; the exit status.
int RunDataCommand(const DataCommand& Command);
