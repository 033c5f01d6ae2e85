// Memory for large working buffers (the runs of an index build): mapped from
// the system in one piece, with huge pages asked for where the system offers
// them, which spares most of the page faults of a first use. Not cleared:
// the bytes are undefined until written.
#pragma once
#include <cstddef>
#include <utility>

void* LargeMemoryMap(std::size_t Bytes);  // throws std::bad_alloc when refused
void LargeMemoryUnmap(void* At, std::size_t Bytes);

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
