#include "BenchSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LargeTable.h"
#include "app/MatchList.h"
#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"

BenchDirectory::BenchDirectory(const std::string& Program) {
  const auto dir = std::filesystem::temp_directory_path() / ("rovana-" + Program + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  dir_ = dir.string();
}

BenchDirectory::~BenchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool ReadWholeFile(const std::string& Path, const std::function<void(const char*, std::size_t)>& Chunk) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(FloorBufferSize);
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) Chunk(buffer.data(), static_cast<std::size_t>(n));
  ::close(fd);
  return n == 0;
}

bool CopyWholeFile(const std::string& From, const std::string& To, bool Sync) {
  const int out = ::open(To.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  bool ok = ReadWholeFile(From, [&](const char* Bytes, std::size_t Count) {
    if (::write(out, Bytes, Count) != static_cast<ssize_t>(Count)) ok = false;
  });
  if (Sync && ::fsync(out) != 0) ok = false;
  return ::close(out) == 0 && ok;
}

bool WriteNewFile(const std::string& Path, int64_t Bytes) {
  const int out = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const std::vector<char> buffer(FloorBufferSize, 'x');
  bool ok = true;
  for (int64_t done = 0; ok && done < Bytes;) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(Bytes - done, static_cast<int64_t>(buffer.size())));
    ok = ::write(out, buffer.data(), n) == static_cast<ssize_t>(n);
    done += static_cast<int64_t>(n);
  }
  if (::fsync(out) != 0) ok = false;
  return ::close(out) == 0 && ok;
}

namespace {

int64_t StatusKilobytes(const char* Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(Field);
  while (std::getline(status, line))
    if (line.compare(0, n, Field) == 0) return std::atoll(line.c_str() + n);
  return 0;
}

}  // namespace

int64_t ResidentBytes() { return StatusKilobytes("VmRSS:") * 1024; }
int64_t PeakResidentBytes() { return StatusKilobytes("VmHWM:") * 1024; }

void ResetPeakResident() {
  // Writing 5 to clear_refs resets the peak resident size (VmHWM).
  std::ofstream("/proc/self/clear_refs") << "5";
}

CountingTerminal::CountingTerminal()
    : display_(TerminalTraits{}, [this](const std::string& Bytes) { last_ += Bytes.size(); }) {
  InstallBackend(this);
}

CountingTerminal::~CountingTerminal() { InstallBackend(nullptr); }

void CountingTerminal::Present(const Screen& S) {
  HeadlessBackend::Present(S);
  last_ = 0;
  display_.Present(S);
  PresentBytes.push_back(last_);
}

void ReportErrorsToStandardError() {
  SetErrorHandler([](int16_t Code, const std::string& Text) { std::fprintf(stderr, "Error %d %s\n", Code, Text.c_str()); });
}

bool MakeBenchTable(const std::string& Base, int32_t Records, bool WithMemo, bool WithDeleted, bool VisualFoxPro) {
  LargeTableOptions options;
  options.VisualFoxPro = VisualFoxPro;
  options.Records = Records;
  options.WithMemo = WithMemo;
  options.WithDeleted = WithDeleted;
  if (WriteLargeTable(Base, options)) return true;
  std::fprintf(stderr, "cannot write the table %s\n", Base.c_str());
  return false;
}

bool MakeBenchTableWithNameIndex(const std::string& Base, int32_t Records) {
  if (!MakeBenchTable(Base, Records)) return false;
  dBaseFile table(Base);
  table.TableOpen();
  table.IndexOn(Base + "_NAME", "NAME");
  table.TableClose();
  return true;
}

void StartMatchList(dBaseFile& Table) {
  Matches.Init(&Table, "[ ITEMS ]", 10, 2, 70, 22, 14, 1, 7, 1, 7);
  Matches.SetAppendEntry(true);
}
