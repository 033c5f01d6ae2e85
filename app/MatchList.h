// The Select command's list of matching records. It is held between showings
// and emptied whenever the table gains a record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "screen/Windows.h"

class dBaseFile;

class MatchList {
 public:
  void Init(dBaseFile* Table, const std::string& Title, int X1, int Y1, int X2, int Y2, int TextColour,
            int TextBackground, int FrameColour, int HighlightColour, int HighlightBackground);
  void SetAppendEntry(bool On);
  void ClearMatches();

  dBaseFile* MatchTable = nullptr;
  ScreenWindow ItemsWindow;
  std::vector<uint8_t> MatchItems;  // empty when no list is held
  int32_t MatchBytes = 0;
  uint16_t MatchItemSize = 0;
  int32_t MatchCount = 0;
  int32_t MatchChoice = 1;
  bool AppendEntry = false;
  bool AppendChosen = false;
  bool SortAscending = true;
};

// The one list of the run.
extern MatchList Matches;
