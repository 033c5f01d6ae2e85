/*
 * Put collects adjoining writes in pending_, whose first byte belongs at start_, and Flush sends
 * them through FileWrite; a failed transfer sets failed_ for good, so every later Put and Flush
 * returns false.
 */
#include "files/BlockWriter.h"

#include <algorithm>

#include "files/PlatformFile.h"

bool BlockWriter::Put(int64_t Position, const void* Source, uint16_t Count) {
  const int64_t size = file_.RecordSize;
  const int64_t at = Position * size;
  const auto bytes = static_cast<std::size_t>(Count) * static_cast<std::size_t>(size);
  const bool continues = !pending_.empty() && at == start_ + static_cast<int64_t>(pending_.size());
  // A single Put larger than Capacity is still gathered whole, since only what was pending before
  // it is sent here.
  if (!continues || pending_.size() + bytes > Capacity) {
    if (!Flush()) return false;
    start_ = at;
  }
  if (pending_.capacity() < Capacity) pending_.reserve(Capacity);
  const auto* in = static_cast<const uint8_t*>(Source);
  pending_.insert(pending_.end(), in, in + bytes);
  return !failed_;
}

bool BlockWriter::Flush() {
  if (failed_) return false;
  // The layer's transfers count at most 65535 records: whole records at a time.
  const std::size_t size = file_.RecordSize;
  // With a record size of 1, a full 1048576 bytes goes out as 16 transfers of 65535 and one of 16.
  const std::size_t most = 65535 * size;
  std::size_t done = 0;
  while (done < pending_.size()) {
    const std::size_t bytes = std::min(most, pending_.size() - done);
    const auto count = static_cast<uint16_t>(bytes / size);
    const int64_t at = start_ + static_cast<int64_t>(done);
    if (FileWrite(file_, at / static_cast<int64_t>(size), pending_.data() + done, count) != count) {
      failed_ = true;
      break;
    }
    if (writeBack_) TheFileEnv().StartWriteBack(file_.Handle, at, static_cast<int64_t>(bytes));
    done += bytes;
  }
  pending_.clear();
  start_ += static_cast<int64_t>(done);
  return !failed_;
}
