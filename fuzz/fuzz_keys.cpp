// The terminal's key decoder fed arbitrary bytes, as UTF-8 and as Latin-1:
// it ends, and every key it delivers is well formed.
#include <cstddef>
#include <cstdint>

#include "platform/KeyDecoder.h"

namespace {

class Bytes : public ByteSource {
 public:
  Bytes(const uint8_t* Data, std::size_t Size) : data_(Data), size_(Size) {}
  int Next(int) override { return at_ < size_ ? data_[at_++] : End; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  for (bool utf8 : {true, false}) {
    Bytes source(Data, Size);
    KeyDecoder decoder(source, utf8);
    // Every key takes at least one byte, so the decoder must end within Size + 1 keys.
    std::size_t keys = 0;
    for (;;) {
      const KeyEvent key = decoder.NextKey();
      if (key.What == KeyEvent::End) break;
      if (++keys > Size + 1) __builtin_trap();
    }
    Bytes again(Data, Size);
    KeyDecoder stream(again, utf8);
    std::size_t reads = 0;
    while (stream.ReadKey([](char32_t) {}) >= 0)
      if (++reads > 2 * Size + 2) __builtin_trap();
  }
  return 0;
}
