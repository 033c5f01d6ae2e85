// What the benchmark programs share besides the table generator: a scratch
// directory for their files, the floors they are measured against (plain
// reads and copies of whole files), the resident size of the process, and a
// machine whose display is the real terminal writer with its bytes counted.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "platform/TerminalDisplay.h"

class dBaseFile;

// Error reports of the engines go to standard error.
void ReportErrorsToStandardError();
// The generated table (LargeTable.h) at Base; false, with a message, when it
// cannot be written.
bool MakeBenchTable(const std::string& Base, int32_t Records, bool WithMemo = false, bool WithDeleted = false,
                    bool VisualFoxPro = false);
// The generated table with its NAME index at Base + "_NAME".
bool MakeBenchTableWithNameIndex(const std::string& Base, int32_t Records);
// The Select command's list on Table, defined as the program's start-up does.
void StartMatchList(dBaseFile& Table);

// A fresh directory for one program's files, removed when the object goes.
class BenchDirectory {
 public:
  explicit BenchDirectory(const std::string& Program);
  ~BenchDirectory();
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;
  std::string Path(const std::string& Name) const { return dir_ + "/" + Name; }

 private:
  std::string dir_;
};

// Whether the folder Directory has room for Copies copies of the generated
// table of Records records and their work files; when not, says so on
// standard output (the run is skipped, not failed).
bool EnoughRoom(const std::string& Directory, int64_t Records, int Copies);

// Seconds since Start.
inline double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

constexpr std::size_t FloorBufferSize = 1 << 20;

// Reads the whole file with one buffer of FloorBufferSize bytes, handing each
// fill to Chunk (bytes, count); false when the file cannot be read.
bool ReadWholeFile(const std::string& Path, const std::function<void(const char*, std::size_t)>& Chunk);
// Copies From to To with one buffer of FloorBufferSize bytes; with Sync the
// copy is on stable storage before it returns (as the pack's new files are).
bool CopyWholeFile(const std::string& From, const std::string& To, bool Sync = false);
// Writes a new file of Bytes bytes with one buffer of FloorBufferSize bytes
// and puts it on stable storage (as the index build does with its file).
bool WriteNewFile(const std::string& Path, int64_t Bytes);

// The Select scan's floor: Dbf read whole (ReadWholeFile) and NAME C(30)
// (found in Layout) of every record tested in place for the upper-case
// prefix Key; the number of records that begin so.
int64_t FloorPrefixScan(const std::string& Dbf, const dBaseFile& Layout, const std::string& Key);
// The index build's floor: Base + ".DBF" read once and a file of Bytes
// written once and put on stable storage, each with a 1 MB buffer; seconds.
double ReadWriteFloorSeconds(const std::string& Base, int64_t Bytes);

// Resident and peak resident size of this process in bytes (/proc/self/status).
int64_t ResidentBytes();
int64_t PeakResidentBytes();
// Starts the peak anew from the present resident size.
void ResetPeakResident();

// The headless machine's key script, with every present going through the
// terminal display as the program sends it to a UTF-8 xterm; the bytes of
// each present are recorded.
class CountingTerminal : public HeadlessBackend {
 public:
  CountingTerminal();
  ~CountingTerminal() override;
  void Present(const Screen& S) override;
  std::vector<std::size_t> PresentBytes;  // one entry per present

 private:
  TerminalDisplay display_;
  std::size_t last_ = 0;
};
