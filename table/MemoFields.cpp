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
#include "table/MemoStore.h"
#include "table/TableDialect.h"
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
  if (first == 0 || !MemoFile.IsOpen() || !Memos) return false;
  return Memos->HoldsData(MemoFile, first);
}

void dBaseFile::MemoGet(const std::string& BlockText) {
  MemoBlock = MemoBlockNumber(BlockText);
  MemoBlockCount = 0;
  MemoText.Clear();
  if (MemoBlock == 0) return;
  if (!MemoFile.IsOpen() || !Memos) {
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return;
  }
  const int16_t width = MemoText.LineWidth;
  LineNode* line = MemoText.NewLine(static_cast<uint16_t>(width));
  MemoStore::Memo memo;
  if (!Memos->Read(MemoFile, MemoBlock, memo)) {
    // The memo lies past the end of the file (or in its header).
    ReportError(Dbf::OutOfRangeCode, Capped("Memo block " + std::to_string(MemoBlock) +
                                            " Out of Range for File " + MemoFile.Name, 80));
  }
  // The text ends where the store says (a dBase III memo at its 1Ah; a 00h
  // or the end of the file also ends it, but then the memo was not whole).
  const bool terminated = memo.Whole;
  const int32_t blocks = memo.Blocks;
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
  for (const char c : memo.Bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (owed > 0 && byte >= 0x80 && byte <= 0xBF) {
      character += static_cast<char>(byte);
      if (--owed == 0) flush();
      previous = 0;
      continue;
    }
    flush();  // a character cut short stands as the bytes it has
    if (byte == SoftReturn) {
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
  MemoStored = false;
  if (ReadOnly && (!MemoFile.IsOpen() || !Memos)) {
    WriteRefused();
    return MemoBlockText(MemoBlock);
  }
  if (!MemoFile.IsOpen() || !Memos) {
    ReportError(DosError::FileNotOpen, Capped(MemoFile.Name, 64));
    return MemoBlockText(MemoBlock);
  }
  // The memo's text: every line but the last followed by its line end and a
  // line feed (a lone line feed where the file had one), the last one too
  // when the text ended with a line end; the store makes its blocks (a
  // dBase III memo ends in 1Ah 1Ah, filled with 00h to whole blocks).
  std::string text;
  text.reserve(static_cast<std::size_t>(MemoText.TextSize()) + 1);
  const CodePage& page = TextCodePage();
  for (const LineNode* line = MemoText.FirstLine; line; line = line->Next) {
    text += line->Text;
    if (!line->Next && !MemoText.TrailingReturn) break;
    // A word cut at the margin (a full line without a blank or hyphen to
    // break at) goes on in the next line: no line end, so that loading the
    // text again neither splits nor spaces the word. Every other wrapped
    // line keeps its soft return, also one that ends in a letter.
    if (line->LineEnd == SoftReturn && line->Next && IsCutWord(line->Text, MemoText.LineWidth, page)) continue;
    if (line->LineEnd != SoftReturn && line->LoneFeed) {
      text += static_cast<char>(LineFeed);
    } else {
      text += static_cast<char>(line->Next ? line->LineEnd : HardReturn);
      text += static_cast<char>(LineFeed);
    }
  }
  if (ReadOnly) {
    // A memo read and kept as it was is no change; any other is refused.
    MemoStore::Memo stored;
    if (MemoBlock == 0 ? text.empty() : Memos->Read(MemoFile, MemoBlock, stored) && stored.Bytes == text)
      return MemoBlockText(MemoBlock);
    WriteRefused();
    return MemoBlockText(MemoBlock);
  }
  const std::vector<uint8_t> bytes = Memos->Image(text);
  const uint16_t blockSize = Memos->BlockSize();
  const std::size_t blocks = bytes.size() / blockSize;

  const int32_t oldBlock = MemoBlock;
  const int16_t oldCount = MemoBlockCount;
  // Where the file ended: a memo that goes to the end and cannot be stored
  // whole takes back what it added.
  const int64_t oldBytes = FileByteSizeGet(MemoFile);
  if (static_cast<std::size_t>(MemoBlockCount) < blocks) {
    // The memo does not fit where it was: it goes to the end of the file,
    // which is the next free block of every file this program wrote. The
    // blocks it leaves are reclaimed by the pack.
    if (MemoFileFull(*Memos, MemoFile, static_cast<int64_t>(blocks))) return MemoBlockText(MemoBlock);
    MemoBlock = Memos->EndBlock(MemoFile);
  }
  MemoBlockCount = static_cast<int16_t>(std::min<std::size_t>(blocks, INT16_MAX));

  // One write for the whole memo: a memo replaced in place is replaced
  // entirely or not at all, whatever interrupts the program.
  bool written = true;
  for (std::size_t done = 0; done < blocks && written;) {
    const auto count = static_cast<uint16_t>(std::min<std::size_t>(blocks - done, MaxBlocksPerWrite));
    written = FileWrite(MemoFile, static_cast<int64_t>(MemoBlock) + static_cast<int64_t>(done),
                        bytes.data() + done * blockSize, count) == count;
    done += count;
  }
  // The header's next free block follows the file's end; a memo added at
  // the end that the header does not count would be written over by the next.
  if (written && !Memos->WriteNextFree(MemoFile, Memos->EndBlock(MemoFile))) written = MemoBlock == oldBlock;
  if (!written) {
    if (MemoBlock != oldBlock && FileByteSizeGet(MemoFile) > oldBytes) {
      // The file cut back to its old end, in bytes (it need not end on a block).
      const uint16_t unit = MemoFile.RecordSize;
      MemoFile.RecordSize = 1;
      FileTruncateAt(MemoFile, oldBytes);
      MemoFile.RecordSize = unit;
    }
    MemoBlock = oldBlock;  // the record keeps naming the memo it had
    MemoBlockCount = oldCount;
    return MemoBlockText(MemoBlock);
  }
  MemoStored = true;
  // The table changed, also where the memo was replaced in place and its
  // record stays as it was: the close dates the header.
  if (FileState != 0) FileState = 2;
  return MemoBlockText(MemoBlock);
}
