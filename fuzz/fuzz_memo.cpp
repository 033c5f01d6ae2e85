// A memo loaded from arbitrary blocks (in CP437 or UTF-8; of a dBase III DBT,
// a dBase IV DBT or an FPT) and kept without an edit: its text
// comes back the same when loaded again (only the places of soft returns may
// differ), and no byte of the memo file outside the blocks it was stored in
// changes, so the next memo is never written over.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CodePage.h"
#include "TableReading.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"

namespace {

// The memo layouts a first byte chooses: the table's version byte, the memo
// file's extension, its block size and the first block after its header.
struct Layout {
  uint8_t Version;
  const char* Extension;
  int BlockSize;
  int32_t First;
};
constexpr Layout Layouts[] = {{0x83, ".DBT", 512, 1}, {0x83, ".DBT", 512, 1}, {0x8B, ".DBT", 512, 1}, {0xF5, ".FPT", 64, 8}};

// The memo file's header: the next free block and, for dBase IV and FPT,
// the block size.
std::string MemoHeader(const Layout& L, uint32_t Next) {
  std::string header(static_cast<std::size_t>(L.First * L.BlockSize), '\0');
  auto* h = reinterpret_cast<uint8_t*>(header.data());
  if (L.Version == 0xF5) {
    for (int i = 0; i < 4; ++i) h[i] = static_cast<uint8_t>(Next >> (24 - 8 * i));
    h[7] = static_cast<uint8_t>(L.BlockSize);
  } else {
    PutLE32(h, Next);
    if (L.Version == 0x8B) PutLE16(h + 20, static_cast<uint16_t>(L.BlockSize));
  }
  return header;
}

// A table of one memo field NOTES M(10) and two records naming blocks First
// and Second, written byte by byte.
std::string TableBytes(uint8_t Version, int32_t First, int32_t Second) {
  std::string header(32 + 32 + 1, '\0');
  auto* h = reinterpret_cast<uint8_t*>(header.data());
  h[0] = Version;
  PutLE32(h + 4, 2);
  PutLE16(h + 8, static_cast<uint16_t>(header.size()));
  PutLE16(h + 10, 11);
  header.replace(32, 5, "NOTES");
  h[32 + 11] = 'M';
  h[32 + 16] = 10;
  header.back() = 0x0D;
  return header + " " + MemoBlockText(First) + " " + MemoBlockText(Second) + "\x1A";
}

// The memo's text with the soft returns taken out: what the user reads.
std::string Paragraphs(const dBaseFile& Table) {
  std::string all;
  for (const LineNode* line = Table.MemoText.FirstLine; line; line = line->Next) {
    all += line->Text;
    if ((line->Next || Table.MemoText.TrailingReturn) && line->LineEnd != SoftReturn)
      all += line->LoneFeed ? '\n' : '\r';
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  FuzzReset();
  // The first byte also chooses the table's code page: UTF-8 or CP437.
  static const CodePage utf8 = *CodePage::Named("UTF-8");
  SetTextCodePage(Data[0] & 0x80 ? utf8 : CodePage());
  // Bits 4 and 5 the memo layout, bits 0 to 2 the other record's block.
  const Layout& layout = Layouts[(Data[0] >> 4) & 3];
  const int BlockSize = layout.BlockSize;
  const int32_t second = layout.First + Data[0] % 8;
  const std::string blocks(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string header = MemoHeader(layout, static_cast<uint32_t>(layout.First + (blocks.size() + BlockSize - 1) / BlockSize));
  const std::string name = FuzzScratch() + "M";
  FuzzWriteFile(name + ".DBF", TableBytes(layout.Version, layout.First, second));
  FuzzWriteFile(name + layout.Extension, header + blocks);
  {
    dBaseFile table(name);
    table.SetMemoWidth(72);
    table.TableOpen();
    table.RecordGet(2);
    table.MemoGet(table.FieldGetN(1));
    const std::string other = MemoLines(table);
    // One without a terminator runs to the end of the file and takes in
    // whatever is stored after it.
    const bool otherWhole = table.MemoBlockCount > 0;
    table.RecordGet(1);
    table.MemoGet(table.FieldGetN(1));
    const std::string loaded = Paragraphs(table);
    // A memo whose text runs on through the blocks where the other one starts
    // holds that one inside it: the two cannot be told apart.
    const bool overlapping = second < layout.First + table.MemoBlockCount;
    const std::vector<uint8_t> before = FuzzReadFile(name + layout.Extension);
    const std::string stored = table.MemoPut();
    const std::vector<uint8_t> after = FuzzReadFile(name + layout.Extension);
    const std::size_t from = static_cast<std::size_t>(table.MemoBlock) * BlockSize;
    const std::size_t to = from + static_cast<std::size_t>(table.MemoBlockCount) * BlockSize;
    // The header's next free block changes; every byte after it stays.
    for (std::size_t i = 4; i < before.size(); ++i)
      if (i < from || i >= to) FuzzCheck(i < after.size() && after[i] == before[i], "bytes of other memos stay");
    table.MemoGet(stored);
    FuzzCheck(Paragraphs(table) == loaded, "a memo kept without an edit keeps its text");
    table.RecordGet(2);
    table.MemoGet(table.FieldGetN(1));
    // A record naming a block past the end of the file names no memo; what a
    // store later puts there is not its memo's being written over.
    const bool beyond = static_cast<std::size_t>(second) * BlockSize >= before.size();
    FuzzCheck(overlapping || beyond || !otherWhole || MemoLines(table) == other, "the next memo is not written over");
    table.TableClose();
  }
  FuzzClearScratch();
  return 0;
}
