// rovana [table [index]]: the program on the terminal it is started in;
// rovana --check, --index, --pack: the batch operations, without one;
// rovana --export, --import, --create: data in and out, without one.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/BatchCommands.h"
#include "app/CommandLine.h"
#include "app/DataCommands.h"
#include "app/Rovana.h"
#include "platform/Terminal.h"
#include "table/TableDialect.h"

int main(int argc, char** argv) {
  // --ignore-structural-index, anywhere on the line, for every command: a
  // table with a structural index (.CDX, .MDX) opens for writing.
  std::vector<char*> args(argv, argv + argc);
  std::erase_if(args, [](const char* A) { return std::strcmp(A, "--ignore-structural-index") == 0; });
  if (static_cast<int>(args.size()) != argc) SetIgnoreStructuralIndex(true);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  const BatchCommand batch = ParseBatchCommand(argc, argv);
  if (batch.What != BatchCommand::Kind::None) return RunBatchCommand(batch);
  // --export, --import, --create: data in and out.
  const DataCommand data = ParseDataCommand(argc, argv);
  if (data.What != DataCommand::Kind::None) return RunDataCommand(data);
  const CommandLine line = ParseCommandLine(argc, argv);
  if (line.What == CommandLine::Action::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (line.What == CommandLine::Action::Wrong) {
    std::fprintf(stderr, "rovana: %s\n", line.Problem.c_str());
    return 2;
  }
  if (line.What == CommandLine::Action::Version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (!TerminalStart()) {
    std::fputs("rovana: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  // A signal that ends the run closes the table first: the header is brought
  // up to date, so every stored record is in the file's count.
  SetTerminationHook(CloseRunningTable);
  const int code = RovanaMain(argc, argv);
  SetTerminationHook({});
  TerminalStop();
  return code;
}
