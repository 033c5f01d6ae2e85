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

namespace {

// Appends one character (its bytes C) to the last line of the store,
// wrapping as the editor does: a line may hold LineWidth characters, or one
// more when that one is a blank or hyphen; past that it breaks after its last
// blank or hyphen (which stays at the end of the line), and a word longer
// than the line is cut after LineWidth characters, never inside a character.
// Nothing is dropped.
LineNode* AppendWrapped(MemoEditor& Store, LineNode* Line, const std::string& C, const CodePage& Page) {
  std::string& text = Line->Text;
  const auto width = static_cast<std::size_t>(Store.LineWidth);
  const std::size_t chars = Page.CharCount(text);
  if (chars < width || (chars == width && (C == " " || C == "-"))) {
    text += C;
    return Line;
  }
  // Blanks and hyphens are single bytes in every page, so the search may go
  // byte by byte: it stops only between characters.
  std::size_t k = Page.OffsetOfChar(text, std::min(chars, width + 1));
  while (k > 0 && text[k - 1] != ' ' && text[k - 1] != '-') --k;
  if (k == 0) k = Page.OffsetOfChar(text, width);
  text += C;
  Store.Carry = text.substr(k);
  text.resize(k);
  Line->LineEnd = SoftReturn;
  LineNode* next = Store.NewLine(static_cast<uint16_t>(width));
  next->Text = Store.Carry;
  return next;
}

// A line the wrap cut inside a word: Width characters or more, none of them
// a blank or hyphen.
bool IsCutWord(const std::string& Text, int16_t Width, const CodePage& Page) {
  return Page.CharCount(Text) >= static_cast<std::size_t>(Width) && Text.find_first_of(" -") == std::string::npos;
}

}  // namespace

bool dBaseFile::MemoHoldsText(const std::string& BlockText) {
  const int32_t first = MemoBlockNumber(BlockText);
  if (first == 0 || !MemoFile.IsOpen()) return false;
  uint8_t block[Dbf::MemoBlockSize];
  if (!FileReadHeld(MemoFile, first, block, 1)) FileRead(MemoFile, first, block, 1);
  // The text ends at the first 1Ah or 00h, as MemoGet reads it.
  return MemoFile.LastReadBytes > 0 && block[0] != Dbf::EndMarker && block[0] != 0;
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
  // The text ends at its terminator 1Ah; a 00h (the filler of a block) or
  // the end of the file also ends it, but then the memo was not whole.
  bool terminated = false;
  bool ended = false;
  // The last byte that was not part of a character: a line feed after a
  // return belongs to it, a lone one is a line end of its own.
  uint8_t previous = 0;
  // A character of several bytes (UTF-8) is gathered whole: its bytes, also
  // an 8Dh among them, are the character's, and no line is cut inside it.
  const CodePage& page = TextCodePage();
  std::string character;
  std::size_t owed = 0;
  auto flush = [&] {
    if (!character.empty()) line = AppendWrapped(MemoText, line, character, page);
    character.clear();
    owed = 0;
  };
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
      if (owed > 0 && byte >= 0x80 && byte <= 0xBF) {
        character += static_cast<char>(byte);
        if (--owed == 0) flush();
        previous = 0;
        continue;
      }
      flush();  // a character cut short stands as the bytes it has
      if (byte == Dbf::EndMarker || byte == 0) {
        terminated = byte == Dbf::EndMarker;
        ended = true;
      } else if (byte == SoftReturn) {
        // A soft-wrapped text is joined again and wrapped at this width.
        const std::string& text = line->Text;
        if (!text.empty() && text.back() != ' ' && text.back() != '-') line = AppendWrapped(MemoText, line, " ", page);
      } else if (byte == HardReturn || (byte == LineFeed && previous != HardReturn && previous != SoftReturn)) {
        line->LineEnd = HardReturn;
        line->LoneFeed = byte == LineFeed;
        line = MemoText.NewLine(static_cast<uint16_t>(width));
      } else if (byte != LineFeed) {
        character = static_cast<char>(byte);
        owed = page.LeadSize(byte) - 1;
        if (owed == 0) flush();
      }
      previous = byte;
    }
    if (held < Dbf::MemoBlockSize) break;
  }
  flush();
  // A memo that did not end at its own terminator may run into blocks that
  // are not its own: it is never rewritten in place (MemoPut moves it).
  MemoBlockCount = terminated ? static_cast<int16_t>(std::min<int32_t>(blocks, INT16_MAX)) : 0;
  if (line->Text.empty()) {
    if (MemoText.LineCount == 1) {
      MemoText.Clear();
    } else {
      // The text ended with a line end: the store keeps no empty last line
      // but remembers the line end, so that storing the text keeps it.
      MemoText.Rel_Line_Mem(MemoText.CurrentLineNo);
      MemoText.TrailingReturn = true;
    }
  }
}

std::string dBaseFile::MemoPut() {
  if (WriteRefused()) return MemoBlockText(MemoBlock);
  if (!MemoFile.IsOpen()) {
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return MemoBlockText(MemoBlock);
  }
  // The memo's bytes: every line but the last followed by its line end and a
  // line feed (a lone line feed where the file had one), the last one too
  // when the text ended with a line end; then 1Ah 1Ah, filled with 00h to
  // whole blocks.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(MemoText.TextSize()) + 1);
  const CodePage& page = TextCodePage();
  for (const LineNode* line = MemoText.FirstLine; line; line = line->Next) {
    bytes.insert(bytes.end(), line->Text.begin(), line->Text.end());
    if (!line->Next && !MemoText.TrailingReturn) break;
    // A word cut at the margin (a full line without a blank or hyphen to
    // break at) goes on in the next line: no line end, so that loading the
    // text again neither splits nor spaces the word. Every other wrapped
    // line keeps its soft return, also one that ends in a letter.
    if (line->LineEnd == SoftReturn && line->Next && IsCutWord(line->Text, MemoText.LineWidth, page)) continue;
    if (line->LineEnd != SoftReturn && line->LoneFeed) {
      bytes.push_back(LineFeed);
    } else {
      bytes.push_back(line->Next ? line->LineEnd : HardReturn);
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
    if (MemoFileFull(MemoFile, static_cast<int64_t>(blocks))) return MemoBlockText(MemoBlock);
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
