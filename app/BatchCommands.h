// The operations for scripts, run without a terminal on the same engine code
// (and the same table opening) as the program:
//   rovana --check TABLE [INDEX ...]       read everything, report what is wrong
//   rovana --index TABLE EXPRESSION [INDEX] make an index
//   rovana --index TABLE EXPRESSION --tag NAME [--for CONDITION] [--unique]
//          [--descending] [--candidate]
//                                          make a tag of the structural index
//   rovana --pack TABLE [INDEX ...]        remove the deleted records, rebuild the indexes
//   rovana --repair TABLE [INDEX ...]      mend what disagrees (exit 2 on bad arguments)
// Exit status 0 on success, 1 on failure with a message on standard error.
#pragma once
#include <string>
#include <vector>

struct BatchCommand {
  enum class Kind { None, Check, Index, Pack, Repair };
  Kind What = Kind::None;
  bool Help = false;                 // --help among the arguments
  std::string Table;                 // without a trailing ".dbf"
  std::string Expression;            // --index
  std::string Tag;                   // --index ... --tag NAME
  std::string Condition;             // --index ... --tag NAME --for CONDITION
  bool Unique = false, Descending = false, Candidate = false;  // --unique, --descending, --candidate
  std::vector<std::string> Indexes;  // each without a trailing ".ndx"
  std::string Fault;                 // what is wrong with the arguments; empty when nothing
};

// What None when the first argument names no batch operation.
BatchCommand ParseBatchCommand(int argc, const char* const* argv);
std::string BatchHelpText(BatchCommand::Kind What);
// Runs it; the exit status.
int RunBatchCommand(const BatchCommand& Command);
