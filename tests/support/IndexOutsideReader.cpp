/*
 * Builds a shell command that runs the Perl reader on one index file and passes it to
 * OutsideReaders::IndexEntries for the entries.
 */
#include "support/IndexOutsideReader.h"

#include <cstdlib>

#include "support/OutsideReaders.h"

namespace {
const std::string Reader = std::string(ROVANA_SOURCE_DIR) + "/tests/support/ntx_outside_reader.pl";
}  // namespace

bool IndexReaderAvailable() { return std::system("/usr/bin/perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0; }

std::vector<std::pair<int32_t, std::string>> IndexReaderEntries(const std::string& File, char Type) {
  return OutsideReaders::IndexEntries("/usr/bin/perl '" + Reader + "' '" + File + "' " + std::string(1, Type));
}

std::string HexOfBytes(const std::string& Bytes) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  // High half first, so 0x4A gives 4a; unsigned char keeps bytes above 0x7F from indexing
  // negatively.
  for (unsigned char c : Bytes) h += std::string{digits[c >> 4], digits[c & 15]};
  return h;
}
