// F7 in the grid: the distinct values of a column among the records the
// view shows, with how many records hold each, in a window over the grid:
// largest count first, F7 again in value order (and back). Enter chooses a
// value, ESC closes the window.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;
class BrowseView;

// True after Enter, Value then the chosen value as an equals filter takes
// it; false after ESC or when the values could not be counted. The window
// reads records of its own: the caller puts the current record back.
bool ShowValueCounts(dBaseFile& Table, BrowseView& View, int16_t Field, std::string& Value);
