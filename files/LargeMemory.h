// Memory for large working buffers (the runs of an index build): mapped from
// the system in one piece, with huge pages asked for where the system offers
// them, which spares most of the page faults of a first use. Not cleared:
// the bytes are undefined until written.
#pragma once
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

void* LargeMemoryMap(std::size_t Bytes);  // throws std::bad_alloc when refused
void LargeMemoryUnmap(void* At, std::size_t Bytes);
// Has the system map the pages of At to At + Bytes now, zero-filled and
// writable, where it offers that (a hint: else nothing), so that the first
// writes there meet no page faults. Several threads may each prepare a
// part of one block at once.
void LargeMemoryPrepare(void* At, std::size_t Bytes);

template <class T>
class LargeArray {
 public:
  LargeArray() = default;
  explicit LargeArray(std::size_t Count) : bytes_(Count * sizeof(T)), at_(static_cast<T*>(LargeMemoryMap(bytes_))) {}
  ~LargeArray() {
    if (at_ != nullptr) LargeMemoryUnmap(at_, bytes_);
  }
  LargeArray(LargeArray&& Other) noexcept : bytes_(std::exchange(Other.bytes_, 0)), at_(std::exchange(Other.at_, nullptr)) {}
  LargeArray& operator=(LargeArray&& Other) noexcept {
    std::swap(bytes_, Other.bytes_);
    std::swap(at_, Other.at_);
    return *this;
  }
  T* get() const { return at_; }
  T& operator[](std::size_t I) const { return at_[I]; }

 private:
  std::size_t bytes_ = 0;
  T* at_ = nullptr;
};

// An allocator that maps blocks of a megabyte or more the same way, so that
// a vector of them gives its memory back to the system when it goes (the
// general heap may keep freed blocks for later).
inline constexpr std::size_t LargeMinimum = std::size_t{1} << 20;

template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t N) {
    const std::size_t bytes = N * sizeof(T);
    return static_cast<T*>(bytes >= LargeMinimum ? LargeMemoryMap(bytes) : ::operator new(bytes));
  }
  void deallocate(T* At, std::size_t N) {
    const std::size_t bytes = N * sizeof(T);
    if (bytes >= LargeMinimum) LargeMemoryUnmap(At, bytes);
    else ::operator delete(At);
  }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;
