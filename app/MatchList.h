// The Select command's list of matching records. It is held between showings
// and emptied whenever the table gains a record.
//
// An entry is MatchItemSize bytes:
//   0                     length byte of the display value (at most MatchItemSize - 5)
//   1 .. size - 5         the display value
//   size - 4 .. size - 1  the record number, 32-bit little-endian
// The "- APPEND -" entry, when there is one, is the last and has no number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "screen/Windows.h"

class dBaseFile;

// The entries are held in one heap block that grows while the table is
// searched (realloc keeps large blocks in place, so growing copies little).
struct MatchBlockFree {
  void operator()(uint8_t* Block) const { std::free(Block); }
};
using MatchBlock = std::unique_ptr<uint8_t, MatchBlockFree>;

// What the list searches or shows: a field by its number (Field from 1), or
// a key expression (Field 0) of field names and literals.
struct MatchTerm {
  int16_t Field = 0;
  std::string Expression;
};

class MatchList {
 public:
  void Init(dBaseFile* Table, const std::string& Title, int X1, int Y1, int X2, int Y2, int TextColour,
            int TextBackground, int FrameColour, int HighlightColour, int HighlightBackground);
  void SetAppendEntry(bool On);
  void ClearMatches();
  // Searches the table for the records whose SearchField begins with
  // SearchText (letter case ignored), shows them sorted by their DisplayField
  // value in ItemsWindow and lets the user choose. True when an entry was
  // chosen: the table then holds that record, or AppendChosen is set.
  bool BuildMatches(std::string SearchField, std::string SearchText, std::string DisplayField);
  // The search alone, without the screen: fills the list (sorted, the
  // "- APPEND -" entry last) from the records whose SearchField begins with
  // SearchText; fields in upper case. False, after a message, when the list
  // does not fit in memory (no list is then held).
  bool SearchTable(const std::string& SearchField, std::string SearchText, const std::string& DisplayField);
  // The same for fields given by their numbers (the Select command's field
  // chosen from the list: a table may hold two fields of the same name).
  bool BuildMatchesN(int16_t SearchField, std::string SearchText, int16_t DisplayField);
  bool SearchTableN(int16_t SearchField, std::string SearchText, int16_t DisplayField);
  // Shows the list held in the current window and lets the user choose; the
  // same result as BuildMatches.
  bool PickMatch();

  dBaseFile* MatchTable = nullptr;
  ScreenWindow ItemsWindow;
  MatchBlock MatchItems;  // null when no list is held
  int64_t MatchBytes = 0;  // wider than the classic 32 bits: no limit but memory
  uint16_t MatchItemSize = 0;
  int32_t MatchCount = 0;
  int32_t MatchChoice = 1;
  bool AppendEntry = false;
  bool AppendChosen = false;
  bool SortAscending = true;

 private:
  bool GrowTo(int64_t Entries);
  void ShrinkToCount();
  void StoreEntry(int32_t N, const std::string& Text, int32_t Record);
  bool Build(const MatchTerm& Search, std::string SearchText, const MatchTerm& Display);
  bool Search(const MatchTerm& Search, std::string SearchText, const MatchTerm& Display);
  MatchTerm Term(const std::string& Expression) const;
  void ShowDates(int32_t Count);
};

// The one list of the run.
extern MatchList Matches;

// The function that grows the block (std::realloc unless a test has put one
// in its place to run out of memory); null restores std::realloc.
using MatchRealloc = void* (*)(void* Block, std::size_t Bytes);
void SetMatchRealloc(MatchRealloc Function);

// The "- APPEND -" entry's text for a display value of Width characters:
// centred in Width blanks, cut when Width is below 10.
std::string AppendEntryText(int Width);
