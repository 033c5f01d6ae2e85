/*
 * Gives benchmarks something to be measured against: bare file reads and writes, process memory
 * and terminal output, plus the tables they run on. The read floors take a file from ReadWholeFile
 * one fill at a time; FloorPrefixScan joins records split between fills, and ReadWriteFloorSeconds
 * times a read followed by a synced write. CountingTerminal puts itself in as the backend for as
 * long as it lives, so it must outlive the presents it is to count.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <sys/statvfs.h>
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

// The process number in the name keeps two runs of the same program at once out of each other's
// files.
BenchDirectory::BenchDirectory(const std::string& Program) {
  const auto dir = std::filesystem::temp_directory_path() / ("rovana-" + Program + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  dir_ = dir.string();
}

BenchDirectory::~BenchDirectory() {
  // The error_code form of remove_all reports a failure instead of throwing, which a destructor
  // must not do.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool EnoughRoom(const std::string& Directory, int64_t Records, int Copies) {
  struct statvfs fs{};
  if (::statvfs(Directory.c_str(), &fs) != 0) return true;  // the writes will tell
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. For 1,000,000 records
  // and 2 copies the need is 1,000,000 * (156 + 80) * 1.1, about 0.26 GB.
  const double free = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  // A record of the plain table takes 78 bytes, its NAME index about 40.
  const double need = static_cast<double>(Records) * (78.0 * Copies + 40.0 * 2) * 1.1;
  if (free >= need) return true;
  std::printf("skipped: %s has %.1f GB free, %lld records need %.1f GB\n", Directory.c_str(), free / 1e9,
              static_cast<long long>(Records), need / 1e9);
  return false;
}

bool ReadWholeFile(const std::string& Path, const std::function<void(const char*, std::size_t)>& Chunk) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(FloorBufferSize);
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) Chunk(buffer.data(), static_cast<std::size_t>(n));
  ::close(fd);
  // read gives 0 at the end of the file and -1 on an error, so a file that fails halfway returns
  // false although Chunk has already seen its first part. Chunk is not called with a count of 0.
  return n == 0;
}

int64_t FloorPrefixScan(const std::string& Dbf, const dBaseFile& layout, const std::string& Key) {
  const std::size_t header = static_cast<std::size_t>(layout.HeaderLength);
  const std::size_t length = static_cast<std::size_t>(layout.RecordLength);
  const std::size_t offset = layout.PlaceOf(layout.FieldNumberOf("NAME")).From;  // NAME C(30)
  std::vector<char> carry;
  // Header bytes still to be passed over; they may reach across more than one fill.
  std::size_t skip = header;
  int64_t found = 0;
  auto test = [&](const char* Record) {
    std::size_t i = 0;
    for (; i < Key.size(); ++i) {
      char c = Record[offset + i];
      // Only the record's letters a to z are raised, so a Key with lower-case letters matches
      // nothing.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c != Key[i]) break;
    }
    // i reaches Key.size() only when no byte differed; an empty Key therefore counts every record.
    // The deletion mark is not looked at.
    found += i == Key.size();
  };
  ReadWholeFile(Dbf, [&](const char* Bytes, std::size_t Count) {
    std::size_t at = 0;
    if (skip > 0) {
      at = std::min(skip, Count);
      skip -= at;
    }
    if (!carry.empty()) {
      // A 78-byte record rarely ends with the fill: after a 225-byte header, a full first fill
      // holds 13,440 records and 31 bytes over. Those wait in carry, and the next fill supplies
      // the missing 47.
      const std::size_t need = std::min(length - carry.size(), Count - at);
      carry.insert(carry.end(), Bytes + at, Bytes + at + need);
      at += need;
      // The fill was too short to complete the record; carry keeps what it has for the next one.
      if (carry.size() < length) return;
      test(carry.data());
      carry.clear();
    }
    for (; at + length <= Count; at += length) test(Bytes + at);
    // The end-of-file byte after the last record also lands here, and being shorter than a record
    // it is never tested.
    carry.assign(Bytes + at, Bytes + Count);
  });
  return found;
}

double ReadWriteFloorSeconds(const std::string& Base, int64_t Bytes) {
  const auto start = std::chrono::steady_clock::now();
  int64_t sum = 0;
  ReadWholeFile(Base + ".DBF", [&](const char* Chunk, std::size_t Count) { sum += Chunk[Count - 1]; });
  // The volatile copy makes the sum count as used, so the compiler cannot drop the work on the
  // data.
  volatile int64_t keep = sum;
  (void)keep;
  WriteNewFile(Base + "_floor.NDX", Bytes);
  // Taken before the remove, so deleting the file is not part of the time.
  const double seconds = Since(start);
  std::filesystem::remove(Base + "_floor.NDX");
  return seconds;
}

bool CopyWholeFile(const std::string& From, const std::string& To, bool Sync) {
  const int out = ::open(To.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  bool ok = ReadWholeFile(From, [&](const char* Bytes, std::size_t Count) {
    if (::write(out, Bytes, Count) != static_cast<ssize_t>(Count)) ok = false;
  });
  if (Sync && ::fsync(out) != 0) ok = false;
  // close comes first in the condition, so the descriptor is released even when ok is already
  // false.
  return ::close(out) == 0 && ok;
}

bool WriteNewFile(const std::string& Path, int64_t Bytes) {
  const int out = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const std::vector<char> buffer(FloorBufferSize, 'x');
  bool ok = true;
  for (int64_t done = 0; ok && done < Bytes;) {
    // The last piece may be shorter: 2,500,000 bytes go out as two pieces of 1,048,576 and one of
    // 402,848.
    const auto n = static_cast<std::size_t>(std::min<int64_t>(Bytes - done, static_cast<int64_t>(buffer.size())));
    ok = ::write(out, buffer.data(), n) == static_cast<ssize_t>(n);
    done += static_cast<int64_t>(n);
  }
  if (::fsync(out) != 0) ok = false;
  return ::close(out) == 0 && ok;
}

namespace {

// Field includes the colon, so the number starts right after it; atoll skips the blanks and stops
// at the unit. A field that is not found gives 0.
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
  // Zeroed just before display_ draws, since its output may arrive in several pieces that the
  // constructor's callback adds up.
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
