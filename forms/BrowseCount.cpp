/*
 * Shows a column's distinct values with their counts in a window and hands back the one chosen as
 * filter text. The counting is done once, before the window opens; after that the list works on
 * the finished counts and reads one sample record per value to show its text. A value is known by
 * its position in value order, and the list turns a place in the window into that position for the
 * order in force. Drawing and choosing both move the table's current record.
 */
#include "forms/BrowseCount.h"

#include <algorithm>

#include "forms/BrowseOrder.h"
#include "forms/BrowseView.h"
#include "forms/FieldShow.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/KeyHelp.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"
#include "util/Strings.h"

namespace {

constexpr int CountWidth = 10;  // the count's column, right-aligned at the window's edge

// The count window's keys, in either order: its key line and its F1 window.
ScreenKeys CountKeys(bool ByValue) {
  ScreenKeys keys{"[ Count Keys ]", 0, {}};
  auto& e = keys.Entries;
  e.push_back({"", "", ByValue ? " In value order" : " Largest first", 0});
  e.push_back({"Up / Down", "the value before / after", "", 0});
  e.push_back({"PgUp / PgDn", "a window of values back / on", "", 0});
  e.push_back({"Home / End", "the first / last value", "", 0});
  e.push_back({"F7", ByValue ? "the values by count, largest first" : "the values in value order",
               ByValue ? "  F7 by count" : "  F7 by value", 0});
  e.push_back({"Enter", "filter the grid to the value under the bar", "  Enter filter", 0});
  e.push_back({"ESC", "close the window", "  ESC", 0});
  AddHelpAndQuitKeys(e, " ");
  return keys;
}

// The value of the current record's field as an equals filter compares it.
std::string FilterText(dBaseFile& T, int16_t Field) {
  // FieldList counts from 0 and Field from 1, hence the -1 below. A date is turned into the text
  // form shown on screen; one that gives a negative day number, as an unreadable date would, keeps
  // its trimmed field text.
  std::string text = TrimRight(TrimLeft(T.FieldGetN(Field)));
  if (T.FieldList[static_cast<std::size_t>(Field - 1)].FieldType == 'D') {
    const int32_t day = DateToDayNumber(text);
    if (day >= 0) text = ShownDateText(day);
  }
  return text;
}

class CountList {
 public:
  CountList(dBaseFile& T, int16_t Field, const ValueCounts& V) : t_(T), field_(Field), v_(V) {}

  bool Run(std::string& Value) {
    ScreenWindow window;
    const std::string title = "[ " + t_.FieldNames[static_cast<std::size_t>(field_ - 1)] + ": " +
                              std::to_string(v_.First.size()) + " values ]";
    DefineWindow(12, 3, 68, 22, 14, 1, 7, 1, 7, true, title, true, window);
    window.Centred = true;
    OpenWindow(window);
    HideCursor();
    const OutputArea a = CurrentOutputArea();
    width_ = a.X2 - a.X1 + 1;
    // Measured after OpenWindow, since the output area is then this window's. Rows 1 to 18 give 17
    // rows of values.
    rows_ = a.Y2 - a.Y1 + 1 - 1;  // the last row tells the keys
    bool chosen = false;
    for (;;) {
      Draw();
      const ScreenKeys keys = CountKeys(byValue_);
      const KeysInUse inUse(keys);  // F1
      const uint8_t key = GetKey();
      const auto count = static_cast<int64_t>(v_.First.size());
      if (ExtendedKey && key == Keys::F1) {
        ShowKeyHelp();
        continue;
      }
      if (!ExtendedKey && key == Keys::Enter) {
        // Draw has left the record of the last value it drew as the current one, so the bar's own
        // record must be read before FilterText looks at the field.
        Read(At(top_ + bar_));
        Value = FilterText(t_, field_);
        chosen = true;
        break;
      }
      if (!ExtendedKey && key == Keys::Esc) break;
      if (!ExtendedKey) continue;
      int64_t at = top_ + bar_;
      switch (key) {
        case 65:  // F7: the other order, the bar on the same value
          byValue_ = !byValue_;
          at = Where(At(at));
          break;
        case Keys::Up:
          --at;
          break;
        case Keys::Down:
          ++at;
          break;
        case Keys::PgUp:
          at -= rows_;
          break;
        case Keys::PgDn:
          at += rows_;
          break;
        case Keys::Home:
        case Keys::CtrlHome:
          at = 0;
          break;
        case Keys::End:
        case Keys::CtrlEnd:
          at = count - 1;
          break;
        default:
          break;
      }
      // Keeps the bar on a value, then scrolls just far enough to show it. With 17 rows and top_
      // 0, Down from place 16 gives 17, so top_ becomes 1 and bar_ 16. The clamp needs at least
      // one value, which ShowValueCounts makes sure of.
      at = std::clamp<int64_t>(at, 0, count - 1);
      if (at < top_) top_ = at;
      if (at >= top_ + rows_) top_ = at - rows_ + 1;
      bar_ = static_cast<int>(at - top_);
    }
    ShowCursor();
    CloseWindow(window);
    return chosen;
  }

 private:
  // The value (its position in value order) shown at list position I.
  uint32_t At(int64_t I) const { return byValue_ ? static_cast<uint32_t>(I) : v_.ByCount[static_cast<std::size_t>(I)]; }
  int64_t Where(uint32_t Value) const {
    if (byValue_) return Value;
    const auto it = std::find(v_.ByCount.begin(), v_.ByCount.end(), Value);
    return it - v_.ByCount.begin();
  }
  // Makes the sample record of Value, a position in value order and not a list place, the table's
  // current one. IndexActive is off only for this read and then gets its former setting back.
  void Read(uint32_t Value) {
    const bool active = t_.IndexActive;
    t_.IndexActive = false;
    t_.RecordGet(v_.First[Value]);
    t_.IndexActive = active;
  }

  void Draw() {
    const auto count = static_cast<int64_t>(v_.First.size());
    for (int r = 0; r < rows_; ++r) {
      const int64_t i = top_ + r;
      if (r == bar_) UseHighlightColours();
      MoveCursor(1, r + 1);
      // Blanks the whole row first: this wipes the text of the draw before and makes the highlight
      // reach across the window.
      Write(std::string(static_cast<std::size_t>(width_), ' '));
      if (i < count) {
        const uint32_t value = At(i);
        Read(value);
        MoveCursor(2, r + 1);
        ShownValue shown = FieldShownValueN(t_, field_);
        shown.Width = std::min(shown.Width, width_ - CountWidth - 3);
        if (shown.TableText) WriteTableText(shown.Text, width_ - CountWidth - 3);
        else Write(shown.Text.substr(0, static_cast<std::size_t>(width_ - CountWidth - 3)));
        // With a width of 55 the value may take 42 columns, 2 to 43, and the count stands in 45 to
        // 54, so column 44 parts them.
        MoveCursor(width_ - CountWidth, r + 1);
        Write(std::to_string(v_.Count[value]), CountWidth);
      }
      UseNormalColours();
    }
    MoveCursor(1, rows_ + 1);
    ClearToEndOfRow();
    Write(KeyLine(CountKeys(byValue_), width_ - 1));  // the last column left free: no wrap
  }

  dBaseFile& t_;
  int16_t field_;
  // Not a copy: the counts must outlive the list, as the local ones in ShowValueCounts do.
  const ValueCounts& v_;
  int width_ = 0, rows_ = 1;
  // The list place of the first row shown; bar_ is the bar's row below it, from 0, so top_ + bar_
  // is the place under the bar.
  int64_t top_ = 0;
  int bar_ = 0;
  bool byValue_ = false;
};

}  // namespace

bool ShowValueCounts(dBaseFile& Table, BrowseView& View, int16_t Field, std::string& Value) {
  ValueCounts values;
  const bool all = !View.Filtered();
  // Without a filter an empty test is passed; otherwise each record tested goes through the view's
  // own Passes. An empty result ends here, before a window is opened.
  if (!CountValues(Table, Field, all ? RecordTest() : [&View](const uint8_t* R, int32_t N) { return View.Passes(R, N); }, values) ||
      values.First.empty())
    return false;
  return CountList(Table, Field, values).Run(Value);
}
