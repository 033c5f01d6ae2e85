// Writes to a file that nobody reads until it is complete (the new files of
// a pack), gathered into large transfers: a write that continues the bytes
// gathered so far is added to them; any other write first sends what is
// gathered. The bytes that reach the file, and their order, are those of the
// single writes; only the number of transfers differs.
#pragma once
#include <cstdint>
#include <vector>

#include "files/BufferedFile.h"

class BlockWriter {
 public:
  static constexpr std::size_t Capacity = 1 << 20;

  // With WriteBack, each transfer's bytes are handed on to stable storage at
  // once (for a large file synced when complete: its sync then waits less).
  explicit BlockWriter(BufferedFile& File, bool WriteBack = false) : file_(File), writeBack_(WriteBack) {}
  ~BlockWriter() { Flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Count records from Source at record Position; false when a transfer
  // this caused failed (reported by the file layer).
  bool Put(int64_t Position, const void* Source, uint16_t Count);
  // Sends what is gathered; false when that failed.
  bool Flush();

 private:
  BufferedFile& file_;
  std::vector<uint8_t> pending_;
  int64_t start_ = 0;  // byte position of pending_[0]
  const bool writeBack_;
  bool failed_ = false;
};
