/*
 * Sets up one machine for the process at the first call of FuzzReset or FuzzScratch and routes
 * error reports and program endings into two counters. A target calls FuzzReset, has its input
 * written into the scratch folder, runs the engine on those files and clears the folder again.
 * FuzzSplit undoes FuzzJoin, so a seed of two files comes back as the same two.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "files/PlatformFile.h"
#include "platform/Headless.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"

namespace {

int errors_ = 0;
int endings_ = 0;

class QuietFileEnv : public FileEnv {
 public:
  // Counts and returns, so the code after an EndProgram call still runs here.
  void EndProgram(int) override { ++endings_; }
  // Durability is not what the targets look at; skipping the flushes keeps
  // a pack run fast.
  int Sync(int) override { return 0; }
  int SyncDirectory(const std::string&) override { return 0; }
};

struct Machine {
  HeadlessMachine machine;
  QuietFileEnv env;
  std::string scratch;
  Machine() {
    // Any key read would be a finding: the engines must not wait for keys.
    machine->OnExhausted = []() -> uint8_t {
      std::fprintf(stderr, "fuzz: a key was read\n");
      std::abort();
    };
    InstallFileEnv(&env);
    SetErrorHandler([](int16_t, const std::string&) { ++errors_; });
    const char* tmp = std::getenv("TMPDIR");
    scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/rovana-fuzz-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(scratch);
    // Runs at a normal exit only: after an abort the folder stays, with the files of the failing
    // input.
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(FuzzScratch(), ec); });
  }
};

Machine& TheMachine() {
  // A plain static object would be destroyed before the exit handler its constructor registered,
  // and that handler still reads scratch.
  static Machine* machine = new Machine;  // lives until the process ends
  return *machine;
}

}  // namespace

const std::string& FuzzScratch() { return TheMachine().scratch; }
int FuzzErrors() { return errors_; }
int FuzzEndings() { return endings_; }
void FuzzReset() {
  TheMachine();
  errors_ = endings_ = 0;
}

bool FuzzWriteFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> FuzzReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FuzzClearScratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(FuzzScratch(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

FuzzParts FuzzSplit(const uint8_t* Data, std::size_t Size) {
  if (Size < 4) return {{reinterpret_cast<const char*>(Data), Size}, {}};
  const std::size_t rest = Size - 4;
  // The + 1 lets the first part take everything. With 10 bytes and a length of 9, 6 remain, and 9
  // % 7 gives parts of 2 and 4 bytes.
  const std::size_t first = rest == 0 ? 0 : GetLE32(Data) % (rest + 1);
  const char* body = reinterpret_cast<const char*>(Data + 4);
  return {{body, first}, {body + first, rest - first}};
}

std::string FuzzTableFiles(const uint8_t* Data, std::size_t Size) {
  const FuzzParts parts = FuzzSplit(Data, Size);
  const std::string name = FuzzScratch() + "T";
  FuzzWriteFile(name + ".DBF", parts.First);
  FuzzWriteFile(name + ".DBT", parts.Second);
  // The same bytes as an FPT: the version byte decides which one is read.
  FuzzWriteFile(name + ".FPT", parts.Second);
  return name;
}

std::string FuzzJoin(std::string_view First, std::string_view Second) {
  uint8_t length[4];
  // The modulo in FuzzSplit leaves this length as it is, since the bytes after it are at least as
  // many: parts of 3 and 5 bytes give 3 % 9 = 3.
  PutLE32(length, static_cast<uint32_t>(First.size()));
  std::string all(reinterpret_cast<const char*>(length), 4);
  all += First;
  all += Second;
  return all;
}

void FuzzCheck(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "fuzz: check failed: %s\n", What);
  std::abort();
}
