// The file access layer: a file of fixed-size records with its own read
// buffer. Reads are served from the buffer when every byte is held; writes go
// to the file at once and refresh the held copy. Failures are reported with
// the DOS run-time code and the file's name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

constexpr int32_t CurrentPosition = -1;

struct BufferedFile {
  // platform file
  std::string Name;       // as assigned
  int Handle = -1;        // POSIX descriptor, -1 when closed
  uint16_t RecordSize = 1;
  // BufferDescriptor
  uint32_t BufferSize = 0;  // wider than the design's 16 bits: large buffers only cost memory
  uint32_t BufferValid = 0;
  int32_t BufferStart = 0;
  int32_t ReadPosition = 0;
  std::unique_ptr<uint8_t[]> BufferData;
  int64_t PlatformPosition = 0;  // byte position after the last platform transfer

  bool IsOpen() const { return Handle >= 0; }
};

void FileAssign(BufferedFile& F, const std::string& Name, uint32_t BufferSize);
void FileReset(BufferedFile& F, uint16_t RecordSize);
void FileRewrite(BufferedFile& F, uint16_t RecordSize);
uint16_t FileRead(BufferedFile& F, int32_t Position, void* Destination, uint16_t Count);
uint16_t FileWrite(BufferedFile& F, int32_t Position, const void* Source, uint16_t Count);
void FileTruncateAt(BufferedFile& F, int32_t Position);
int32_t FileSizeGet(BufferedFile& F);
void FileClose(BufferedFile& F);
void FileErase(BufferedFile& F);
void FileRename(BufferedFile& F, const std::string& NewName);
bool FileExists(BufferedFile& Scratch, const std::string& Name);
