// files/: the file layer that both engines stand on: the replaceable file
// environment (PlatformFile.h), buffered record files (this header) and large
// ordered writes (BlockWriter.h). May use: screen/ (error reports), util/.
//
// The file access layer: a file of fixed-size records with its own read
// buffer. Reads are served from the buffer when every byte is held; writes go
// to the file at once and refresh whatever part of the held copy they cover.
// Failures are reported with the DOS run-time code and the file's name; a
// failed close, size, truncate, erase or rename ends the program.
//
// Positions and counts are in records of the file's record size; byte
// positions are 64-bit so that no file size can overflow them.
//
// Read-ahead: a fill that continues the held bytes (it starts inside them or
// right after them: a file read in order) asks for twice the bytes of the fill before, up to
// ReadAheadLimit; any other fill asks for BufferSize bytes, so that reads at
// scattered places cost no more than the assigned size.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "util/Bytes.h"

constexpr int32_t CurrentPosition = -1;
constexpr uint32_t ReadAheadLimit = 1u << 20;

struct BufferedFile {
  // platform file
  std::string Name;       // as assigned (used in reports)
  std::string Path;       // the native path opened (resolved case-insensitively)
  int Handle = -1;        // descriptor, -1 when closed
  uint16_t RecordSize = 1;
  // BufferDescriptor
  uint32_t BufferSize = 0;  // wider than the design's 16 bits: large buffers only cost memory
  uint32_t BufferValid = 0;
  int64_t BufferStart = 0;
  int64_t ReadPosition = 0;
  std::unique_ptr<uint8_t[]> BufferData;
  uint32_t BufferCapacity = 0;   // bytes allocated at BufferData (read-ahead grows it)
  uint32_t LastFill = 0;         // bytes the last fill asked for
  int64_t PlatformPosition = 0;  // byte position after the last platform transfer
  uint32_t LastReadBytes = 0;    // bytes the last FileRead delivered (a partial last record included)
  // Counts the writes, truncations, opens and closes made through F: a
  // reader that keeps copies of the file's bytes of its own reads them anew
  // when it has changed.
  uint64_t Writes = 0;

  bool IsOpen() const { return Handle >= 0; }
};

void FileAssign(BufferedFile& F, const std::string& Name, uint32_t BufferSize);
// Open the existing file (its name resolved case-insensitively) for reading and writing.
void FileReset(BufferedFile& F, uint16_t RecordSize);
// Create the file under the name as given, or empty it.
void FileRewrite(BufferedFile& F, uint16_t RecordSize);
// Create a new file under the name as given; fails when any entry of that
// name exists (a link is never followed). Returns true when created.
bool FileCreateNew(BufferedFile& F, uint16_t RecordSize);
// A work file of our own (a pack's new file, an index build's): assigns Path,
// removes a stale file of that name that an interrupted run left, then creates
// the file exclusively, so that nothing else is ever written through the name.
bool FileCreateFresh(BufferedFile& F, const std::string& Path, uint16_t RecordSize, uint32_t BufferSize = 0);
uint16_t FileRead(BufferedFile& F, int64_t Position, void* Destination, uint16_t Count);
// Want bytes at byte position At copied from the buffer when it holds every
// one of them (the whole of FileRead then); false, with nothing done, when not.
// The Want bytes at byte position At where the buffer holds every one of
// them; null when it does not. Valid until the next transfer of the file.
inline const uint8_t* FileHeldAt(const BufferedFile& F, int64_t At, int64_t Want) {
  const int64_t offset = At - F.BufferStart;
  if (F.BufferValid == 0 || offset < 0 || offset + Want > static_cast<int64_t>(F.BufferValid)) return nullptr;
  return F.BufferData.get() + offset;
}
inline bool FileCopyHeld(BufferedFile& F, int64_t At, void* Destination, int64_t Want) {
  const uint8_t* held = FileHeldAt(F, At, Want);
  if (held == nullptr) return false;
  CopyBytes(Destination, held, static_cast<std::size_t>(Want));
  F.ReadPosition = At + Want;
  F.LastReadBytes = static_cast<uint32_t>(Want);
  return true;
}
// FileRead of held records done in place, for callers that read once per
// record (a table read in order); false when the file must be read.
inline bool FileReadHeld(BufferedFile& F, int64_t Position, void* Destination, uint16_t Count) {
  return Position >= 0 && FileCopyHeld(F, Position * F.RecordSize, Destination, static_cast<int64_t>(Count) * F.RecordSize);
}
uint16_t FileWrite(BufferedFile& F, int64_t Position, const void* Source, uint16_t Count);
// FileWrite of Bytes bytes at byte position At, in one transfer whatever
// their number (large appends); the bytes written.
std::size_t FileWriteBytes(BufferedFile& F, int64_t At, const void* Source, std::size_t Bytes);
// Transfers of Count records at record Position of a work file that nobody
// reads through the buffer (a scratch file, a file being built): only the
// descriptor is used and nothing of F changes, so a worker thread may make
// them while the program's thread goes on. Nothing is reported: the result
// is 0 when every byte was moved, else the code for FileReportFailure, which
// the program's thread calls (a short read gives ReadFault).
int FileWriteDetached(const BufferedFile& F, int64_t Position, const void* Source, std::size_t Count);
int FileReadDetached(const BufferedFile& F, int64_t Position, void* Destination, std::size_t Count);
void FileReportFailure(const BufferedFile& F, int Code);
void FileTruncateAt(BufferedFile& F, int64_t Position);
int64_t FileSizeGet(BufferedFile& F);       // whole records
int64_t FileByteSizeGet(BufferedFile& F);   // bytes
bool FileSync(BufferedFile& F);             // data on stable storage; reported
void FileClose(BufferedFile& F);
bool FileErase(BufferedFile& F);
bool FileRename(BufferedFile& F, const std::string& NewName);
bool FileExists(BufferedFile& Scratch, const std::string& Name);
