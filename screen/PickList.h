// Choosers over arrays of fixed-size items, each beginning with a string (a
// length byte and its characters): a scrolling list and a menu bar, drawn in
// the window on top. They return the item number from 1, or 0 for ESC.
#pragma once
#include <cstdint>

void PickListStart();  // start-up: the item comparator, ascending
// TableText: the items' texts are a table's values, shown in its code page
// (WriteTableText); otherwise they are the program's own CP437 texts.
int32_t PickFromList(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start, bool TableText = false);
// The same over file names (ScreenName's UTF-8 texts): each is shown through
// WriteTextWithNames across the list's width, and a typed letter finds the
// first name that begins with it.
int32_t PickFromNameList(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start);
int32_t PickFromBar(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start);
// While one is alive, a list picked from (PickFromList) is laid out again at
// once when the screen's size changes (LayOutWindowsAgain): for a list whose
// open windows are all placed by the program and hold nothing but what is
// drawn again.
class ListFollowsSize {
 public:
  ListFollowsSize();
  ~ListFollowsSize();
  ListFollowsSize(const ListFollowsSize&) = delete;
  ListFollowsSize& operator=(const ListFollowsSize&) = delete;
};
void SortItems(void* Items, uint16_t ItemSize, int32_t Count, bool Ascending);
