#include "app/SelectCommand.h"

#include <optional>
#include <string>

#include "app/AppWindows.h"
#include "app/ChooseField.h"
#include "app/MatchList.h"
#include "app/RecordCommands.h"
#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/PickList.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t SearchTextCapacity = 8;  // the input field is wider; only this much is used

// The questions: the field to search by and the text it begins with.
ScreenKeys SelectKeys() {
  ScreenKeys keys{"[ Select Keys ]", 0, {}};
  AddListKeys(keys.Entries);
  keys.Entries.push_back({"Enter", "search by the field chosen; then for the text typed", "", 0});
  keys.Entries.push_back({"ESC", "leave Select", "", 0});
  keys.Entries.push_back({"the text", "the beginning of the field's value, in any case", "", 0});
  AddHelpAndQuitKeys(keys.Entries, "  ");
  return keys;
}

// The list of matches; the status row's words are the command's own.
ScreenKeys MatchListKeys() {
  ScreenKeys keys{"[ Select List Keys ]", 22, {}};
  keys.Entries.push_back({"ESC", "leave Select", "ESC to Exit,", 0});
  keys.Entries.push_back({"Enter", "edit the record (- APPEND -: a new record)", "  RETURN to Select Entry", 0});
  AddListKeys(keys.Entries);
  AddHelpAndQuitKeys(keys.Entries, "  ");
  return keys;
}
}  // namespace

void SelectCommand(dBaseFile& Table, MatchList& Matches) {
  const ScreenKeys questions = SelectKeys();
  std::optional<KeysInUse> inUse(std::in_place, questions);
  const int16_t field = [&] {
    const ListFollowsSize follows;  // the field list is the screen's only window
    return ChooseField(Table, false);
  }();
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
  if (EscapePressed) return;

  Matches.ClearMatches();
  const ScreenKeys list = MatchListKeys();
  inUse.emplace(list);
  bool chosen;
  do {
    OpenStatusHelp(list);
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
