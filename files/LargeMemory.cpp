/*
 * Takes large blocks straight from the system as private anonymous mappings and gives them back
 * the same way.
 */
#include "files/LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
}

void* LargeMemoryMap(std::size_t Bytes) {
  // mmap refuses a length of zero, so an empty block takes one byte; LargeMemoryUnmap makes the
  // same substitution.
  if (Bytes == 0) Bytes = 1;
  void* at = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (Bytes >= HugePage) ::madvise(at, Bytes, MADV_HUGEPAGE);  // a hint: refused, small pages serve
#endif
  return at;
}

void LargeMemoryUnmap(void* At, std::size_t Bytes) { ::munmap(At, Bytes == 0 ? 1 : Bytes); }

void LargeMemoryPrepare(void* At, std::size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
  if (Bytes == 0) return;
  // From the start of At's page: the page is mapped as At is.
  static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start: with 4096-byte pages, 0x5010 becomes 0x5000 and 0x100
  // bytes become 0x110.
  const auto from = reinterpret_cast<uintptr_t>(At) & ~(page - 1);
  ::madvise(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(At) + Bytes - from, MADV_POPULATE_WRITE);
#else
  (void)At;
  (void)Bytes;
#endif
}
