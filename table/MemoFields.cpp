// Memo fields: moving one memo between the DBT and MemoText. Reading wraps
// the text again at the store's LineWidth; writing puts the lines back with
// their line ends and decides whether the memo stays or moves to the end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/MemoBlocks.h"
#include "files/PlatformFile.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {
constexpr int16_t MinMemoWidth = 1;
constexpr int16_t MaxMemoWidth = 252;  // a wrapped line stays within 255 characters
constexpr uint8_t LineFeed = 0x0A;
constexpr uint16_t MaxBlocksPerWrite = 0xFFFF;
}  // namespace

void dBaseFile::SetMemoWidth(int16_t Width) { MemoText.LineWidth = std::clamp(Width, MinMemoWidth, MaxMemoWidth); }

bool dBaseFile::MemoHoldsText(const std::string& BlockText) {
  const int32_t first = MemoBlockNumber(BlockText);
  if (first == 0 || !MemoFile.IsOpen()) return false;
  uint8_t block[Dbf::MemoBlockSize];
  if (!FileReadHeld(MemoFile, first, block, 1)) FileRead(MemoFile, first, block, 1);
  return MemoFile.LastReadBytes > 0 && block[0] != Dbf::EndMarker;
}

void dBaseFile::MemoGet(const std::string& BlockText) {
  MemoBlock = MemoBlockNumber(BlockText);
  MemoBlockCount = 0;
  MemoText.Clear();
  if (MemoBlock == 0) return;
  if (!MemoFile.IsOpen()) {
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return;
  }
  const int16_t width = MemoText.LineWidth;
  LineNode* line = MemoText.NewLine(static_cast<uint16_t>(width));
  uint8_t block[Dbf::MemoBlockSize];
  int32_t blocks = 0;
  bool ended = false;
  // Bytes still to come of a character of several bytes (UTF-8): they are
  // the character's, also an 8Dh among them, and no line is cut inside it.
  const CodePage& page = TextCodePage();
  std::size_t owed = 0;
  while (!ended) {
    FileRead(MemoFile, static_cast<int64_t>(MemoBlock) + blocks, block, 1);
    const uint32_t held = MemoFile.LastReadBytes;
    if (held == 0) {
      // The chain ran past the end of the file: the memo ends there.
      if (blocks == 0)
        ReportError(Dbf::OutOfRangeCode, Capped("Memo block " + std::to_string(MemoBlock) +
                                                " Out of Range for File " + MemoFile.Name, 80));
      break;
    }
    ++blocks;
    for (uint32_t i = 0; i < held && !ended; ++i) {
      const uint8_t byte = block[i];
      std::string& text = line->Text;
      const bool continues = owed > 0 && byte >= 0x80 && byte <= 0xBF;
      owed = continues ? owed - 1 : 0;
      if (continues) {
        text += static_cast<char>(byte);
        if (owed > 0) continue;
      } else if (byte == Dbf::EndMarker) {
        ended = true;
        break;
      } else if (byte == SoftReturn) {
        // A soft-wrapped text is joined again and wrapped at this width.
        if (!text.empty() && text.back() != ' ' && text.back() != '-') text += ' ';
      } else if (byte == HardReturn) {
        line->LineEnd = HardReturn;
        line = MemoText.NewLine(static_cast<uint16_t>(width));
      } else if (byte != LineFeed) {
        text += static_cast<char>(byte);
        owed = page.LeadSize(byte) - 1;
        if (owed > 0) continue;
      }
      if (page.CharCount(line->Text) > static_cast<std::size_t>(width)) {
        // Break after the last blank or hyphen; a word longer than the line
        // is cut so that the line keeps LineWidth characters.
        std::string& full = line->Text;
        std::size_t k = full.size();
        while (k > 0 && full[k - 1] != ' ' && full[k - 1] != '-') --k;
        if (k == 0) k = page.PreviousChar(full, full.size());
        MemoText.Carry = full.substr(k);
        full.resize(std::min(k, page.OffsetOfChar(full, static_cast<std::size_t>(width))));
        line->LineEnd = SoftReturn;
        line = MemoText.NewLine(static_cast<uint16_t>(width));
        line->Text = MemoText.Carry;
      }
    }
    if (held < Dbf::MemoBlockSize) break;
  }
  MemoBlockCount = static_cast<int16_t>(std::min<int32_t>(blocks, INT16_MAX));
  if (line->Text.empty()) {
    if (MemoText.LineCount == 1) {
      MemoText.Clear();
    } else {
      MemoText.Rel_Line_Mem(MemoText.CurrentLineNo);
    }
  }
}

std::string dBaseFile::MemoPut() {
  if (!MemoFile.IsOpen()) {
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return MemoBlockText(MemoBlock);
  }
  // The memo's bytes: every line but the last followed by its line end and a
  // line feed, then 1Ah 1Ah, filled with 00h to whole blocks.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(MemoText.TextSize()) + 1);
  for (const LineNode* line = MemoText.FirstLine; line; line = line->Next) {
    bytes.insert(bytes.end(), line->Text.begin(), line->Text.end());
    if (line->Next) {
      bytes.push_back(line->LineEnd);
      bytes.push_back(LineFeed);
    }
  }
  bytes.push_back(Dbf::EndMarker);
  bytes.push_back(Dbf::EndMarker);
  const std::size_t blocks = (bytes.size() + Dbf::MemoBlockSize - 1) / Dbf::MemoBlockSize;
  bytes.resize(blocks * Dbf::MemoBlockSize, 0);

  const int32_t oldBlock = MemoBlock;
  if (static_cast<std::size_t>(MemoBlockCount) < blocks) {
    // The memo does not fit where it was: it goes to the end of the file,
    // which is the next free block of every file this program wrote. The
    // blocks it leaves are reclaimed by the pack.
    MemoBlock = MemoEndBlock(MemoFile);
  }
  MemoBlockCount = static_cast<int16_t>(std::min<std::size_t>(blocks, INT16_MAX));

  // One write for the whole memo: a memo replaced in place is replaced
  // entirely or not at all, whatever interrupts the program.
  bool written = true;
  for (std::size_t done = 0; done < blocks && written;) {
    const auto count = static_cast<uint16_t>(std::min<std::size_t>(blocks - done, MaxBlocksPerWrite));
    written = FileWrite(MemoFile, static_cast<int64_t>(MemoBlock) + static_cast<int64_t>(done),
                        bytes.data() + done * Dbf::MemoBlockSize, count) == count;
    done += count;
  }
  if (!written) {
    MemoBlock = oldBlock;  // the record keeps naming the memo it had
    return MemoBlockText(MemoBlock);
  }
  WriteMemoHeader(MemoFile, MemoEndBlock(MemoFile));
  return MemoBlockText(MemoBlock);
}
