/*
 * Asks for a field and the start of a value, then loops between the match list and the edit form
 * until nothing is chosen. A pass without a list builds one from the search text, and a pass with
 * a list shows it again. EditSelected clears the list when its form changed the number of records,
 * so the next pass builds it afresh.
 */
#include "app/SelectCommand.h"

#include <string>

#include "app/AppWindows.h"
#include "app/ChooseField.h"
#include "app/MatchList.h"
#include "app/RecordCommands.h"
#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t SearchTextCapacity = 8;  // the input field is wider; only this much is used
}  // namespace

void SelectCommand(dBaseFile& Table, MatchList& Matches) {
  const int16_t field = ChooseField(Table, false);
  if (field == 0) return;

  const bool stay = Table.StayInField;
  Table.StayInField = true;
  SetWindowTitle("[ Search Criteria ]", DialogWindow);
  OpenWindow(DialogWindow);
  MoveCursor(1, 1);
  Write("Enter select criteria:");
  // The first characters are used (whole characters of the table's code page).
  const std::string typed = Table.LineInput("", 8, 2, 20);
  const std::string searchText = typed.substr(0, TextCodePage().OffsetOfChar(typed, SearchTextCapacity));
  Table.StayInField = stay;
  CloseWindow(DialogWindow);
  // Tested after the window is closed and StayInField put back, so that ESC leaves the screen and
  // the caller's setting as they were.
  if (EscapePressed) return;

  Matches.ClearMatches();
  bool chosen;
  do {
    OpenWindow(StatusWindow);
    Write(std::string(22, ' ') + "ESC to Exit,  RETURN to Select Entry");
    if (!Matches.MatchItems) {
      chosen = Matches.BuildMatchesN(field, searchText, field);
    } else {
      OpenWindow(Matches.ItemsWindow);
      chosen = Matches.PickMatch();
      CloseWindow(Matches.ItemsWindow);
    }
    CloseWindow(StatusWindow);
    if (chosen) EditSelected(Table, Matches);
  } while (chosen);
  Matches.ClearMatches();
}
