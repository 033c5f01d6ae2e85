/*
 * Maps private anonymous memory for the large buffers, and each block must be unmapped with the
 * byte count it was mapped with.
 */
#include "files/LargeMemory.h"

#include <sys/mman.h>

#include <new>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
}

void* LargeMemoryMap(std::size_t Bytes) {
  // mmap refuses a length of 0; LargeMemoryUnmap makes the same substitution.
  if (Bytes == 0) Bytes = 1;
  void* at = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (Bytes >= HugePage) ::madvise(at, Bytes, MADV_HUGEPAGE);  // a hint: refused, small pages serve
#endif
  return at;
}

void LargeMemoryUnmap(void* At, std::size_t Bytes) { ::munmap(At, Bytes == 0 ? 1 : Bytes); }
