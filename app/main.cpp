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
#include "files/PlatformFile.h"
#include "platform/Terminal.h"
#include "screen/ErrorReport.h"
#include "table/TableDialect.h"
#include "table/TableLock.h"

namespace {
bool running_ = false;
std::string extension_ = ".DBF";  // the table's extension as typed

// A run that a refusal ends (a table that cannot be opened, a failed close
// or rename) says again on standard error what its error window said, once
// the shell's screen is back.
void SayWhyItEnded() {
  if (!running_) return;
  running_ = false;  // once
  std::string why = LastReportedError();
  // A table that is not there was reported twice (not found, then not a
  // table): the first is what the user needs to know.
  const std::string table = DataFileName + extension_;
  if (!DataFileName.empty() && !TheFileEnv().Exists(ResolveExisting(table))) why = table + ": no such file";
  if (why.empty()) return;
  TerminalStop();
  std::fprintf(stderr, "rovana: %s\n", why.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  // --ignore-structural-index, anywhere on the line, for every command: a
  // table with a structural index (.CDX, .MDX) opens for writing.
  std::vector<char*> args(argv, argv + argc);
  std::erase_if(args, [](const char* A) { return std::strcmp(A, "--ignore-structural-index") == 0; });
  if (static_cast<int>(args.size()) != argc) SetIgnoreStructuralIndex(true);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  // The verbs that only read, and the program on the terminal, read a table
  // beside a program that writes it; the verbs that write are refused.
  const BatchCommand batch = ParseBatchCommand(argc, argv);
  SetReadBesideWriter(batch.What == BatchCommand::Kind::Check);
  if (batch.What != BatchCommand::Kind::None) return RunBatchCommand(batch);
  // --export, --import, --create: data in and out.
  const DataCommand data = ParseDataCommand(argc, argv);
  SetReadBesideWriter(data.What == DataCommand::Kind::Export);
  if (data.What != DataCommand::Kind::None) return RunDataCommand(data);
  SetReadBesideWriter(true);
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
  // Registered before the terminal's own restore, so that it runs after it.
  std::atexit(SayWhyItEnded);
  if (!TerminalStart(line.AlternateScreen)) {
    std::fputs("rovana: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  // A signal that ends the run closes the table first: the header is brought
  // up to date, so every stored record is in the file's count.
  SetTerminationHook(CloseRunningTable);
  running_ = true;
  extension_ = line.TableExtension;
  const int code = RovanaMain(argc, argv);
  SetTerminationHook({});
  TerminalStop();
  if (code != 0) SayWhyItEnded();
  running_ = false;
  return code;
}
