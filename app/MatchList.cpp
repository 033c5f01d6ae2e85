#include "app/MatchList.h"

MatchList Matches;

void MatchList::Init(dBaseFile* Table, const std::string& Title, int X1, int Y1, int X2, int Y2,
                     int TextColour, int TextBackground, int FrameColour, int HighlightColour,
                     int HighlightBackground) {
  DefineWindow(X1, Y1, X2, Y2, TextColour, TextBackground, FrameColour, HighlightColour,
               HighlightBackground, true, Title, true, ItemsWindow);
  MatchTable = Table;
  MatchItems.clear();
  MatchChoice = 1;
  AppendEntry = false;
  AppendChosen = false;
  SortAscending = true;
}

void MatchList::SetAppendEntry(bool On) {
  AppendEntry = On;
  AppendChosen = false;
  ClearMatches();
}

void MatchList::ClearMatches() {
  std::vector<uint8_t>().swap(MatchItems);  // the block is given back, not kept
  MatchBytes = 0;
  MatchCount = 0;
  MatchChoice = 1;
}
