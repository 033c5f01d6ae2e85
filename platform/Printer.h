// The printer: an output stream that takes one listing per Print command.
// ROVANA_PRINTER names it: a path (each listing is appended to that file or
// device) or "|command" (each listing is piped to that shell command as one
// job). Unset or empty: "|lp" when lp is on the PATH, else the file
// rovana.lst in the current directory. On the headless machine of the tests
// the listings are kept in memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct PrinterTarget {
  enum class Kind { File, Command, Memory };
  Kind What = Kind::File;
  std::string Name;  // the path, or the command given to /bin/sh -c

  // Where a listing went, for the user: the path, "|command" or "memory".
  std::string Where() const;
};

// The target a ROVANA_PRINTER value names (null: unset), with PATH (null:
// unset) searched for lp when it is unset or empty.
PrinterTarget PrinterFromSetting(const char* Setting, const char* SearchPath);

// Start-up: the printer of the run, from the environment (in memory on the
// headless machine) unless a fixed one is in force.
void PrinterStart();
// The printer of the run (chosen at first use when PrinterStart has not run).
const PrinterTarget& ThePrinter();
// A printer that PrinterStart keeps whatever the environment says (tests);
// nullopt goes back to the environment.
void FixPrinter(std::optional<PrinterTarget> Target);

// Everything the memory printer has taken so far; tests clear it.
std::string& PrintedListings();

// One listing. Open starts the job (the file opened for appending, or the
// command started with the listing on its standard input); Write passes
// bytes on; Close completes the job: everything written out, the file closed
// or the command's input closed and the command waited for. After the first
// failure nothing more is written, and Close reports it.
class PrintJob {
 public:
  PrintJob() = default;
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  bool Open(const PrinterTarget& Target);
  bool Write(const std::string& Bytes);
  bool Close();
  bool Failed() const { return code_ != 0; }
  // The first failure: a DOS run-time code (2, 3, 5 ... for a file that
  // cannot be opened, 101 for a write error, 160 for a printer command that
  // cannot be started or does not succeed) and a text saying what happened.
  int16_t ErrorCode() const { return code_; }
  const std::string& ErrorText() const { return text_; }

 private:
  bool Flush();
  void Fail(int16_t Code, const std::string& Text);

  PrinterTarget target_;
  bool open_ = false;
  int fd_ = -1;        // the file, or the write end of the command's pipe
  int pid_ = -1;       // the command's process
  int errors_ = -1;    // a scratch file that takes the command's error output
  std::string buffer_;
  int16_t code_ = 0;
  std::string text_;
};
