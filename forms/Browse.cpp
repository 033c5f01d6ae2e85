// The grid: a header line of field names, one record per row, the status
// line of the record form below. Moving, paging and sideways scrolling are
// the grid's own; a cell is edited by the record form's entry rules
// (FieldEdit, through the table's LineInput), so F9 and F2 act there too.
#include "forms/Browse.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "forms/BrowseFind.h"
#include "forms/BrowseKeyHelp.h"
#include "forms/BrowseLayout.h"
#include "forms/BrowseRows.h"
#include "forms/BrowseView.h"
#include "forms/FieldStore.h"
#include "forms/FieldText.h"
#include "forms/RecordStatus.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"

namespace {

int WindowColumns() {
  const OutputArea a = CurrentOutputArea();
  return a.X2 - a.X1 + 1;
}

// The header line and the status line take two of the window's rows.
int RecordRows() {
  const OutputArea a = CurrentOutputArea();
  return std::max(1, a.Y2 - a.Y1 + 1 - 2);
}

enum class Outcome { Stay, Form, Leave };

class BrowseGrid {
 public:
  explicit BrowseGrid(dBaseFile& Table)
      : t_(Table), layout_(Table, WindowColumns()), view_(Table), finder_(Table, view_),
        rows_(Table, layout_, RecordRows(), view_) {}

  bool Run() {
    UseNormalColours();
    ClearArea();
    const ScreenKeys keys = BrowseKeyHelp(t_);
    const KeysInUse inUse(keys);  // F1
    keys_ = &keys;
    help_.emplace(keys);
    rows_.Fill(0);
    for (;;) {
      Draw();
      const uint8_t key = GetKeyOrResize();
      const bool extended = ExtendedKey;
      finder_.ClearMessage();
      const Outcome outcome = extended ? Move(key) : Plain(key);
      previous_ = extended ? key : 0;
      if (outcome != Outcome::Stay) view_.Settle();  // the table's order goes on from the record
      if (outcome != Outcome::Stay) help_.reset();
      if (outcome == Outcome::Form) {
        LastKey = Keys::F2;
        ExtendedKey = true;
        return true;
      }
      if (outcome == Outcome::Leave) {
        LastKey = structure_ ? Keys::CtrlT : Keys::Esc;  // Ctrl-T: the structure screen, run by the record command
        ExtendedKey = false;
        return false;
      }
    }
  }

 private:
  Outcome Plain(uint8_t Key) {
    switch (Key) {
      case Keys::Esc:
        return Outcome::Leave;
      case Keys::CtrlT:
        structure_ = true;
        return Outcome::Leave;
      case Keys::Enter:
        return EditCell();
      case Keys::Tab:
        Column(1);
        return Outcome::Stay;
      case BrowseKeys::CtrlG:
        Find([this] { return finder_.GoTo(); });
        return Outcome::Stay;
      default:
        if (Key < 32) return Outcome::Stay;
        PushBackKey(Key, false);  // the first key typed into the cell
        return EditCell();
    }
  }

  // Extended keys, in the grid and as they end a cell's entry.
  Outcome Move(uint8_t Key) {
    switch (Key) {
      case Keys::Up:
        rows_.Up();
        break;
      case Keys::Down:
        rows_.Down();
        break;
      case Keys::PgUp:
        rows_.Page(false);
        break;
      case Keys::PgDn:
        rows_.Page(true);
        break;
      case Keys::CtrlHome:
        rows_.End(false);
        break;
      case Keys::CtrlEnd:
        rows_.End(true);
        break;
      case Keys::Resize:
        LayOutAgain();
        break;
      case Keys::Home:  // the first column; pressed again, the first record
        if (previous_ == Keys::Home) {
          rows_.End(false);
        } else {
          column_ = 0;
        }
        break;
      case Keys::End:
        if (previous_ == Keys::End) {
          rows_.End(true);
        } else {
          column_ = layout_.Count() - 1;
        }
        break;
      case Keys::Left:
      case Keys::ShiftTab:
        Column(-1);
        break;
      case Keys::Right:
        Column(1);
        break;
      case Keys::F9:
        t_.DeleteToggle();
        AfterToggle();
        break;
      case Keys::F2:
        return Outcome::Form;
      case Keys::F1:
        ShowKeyHelp();
        break;
      // Finding records: go to, search, sort, filter, count values, deleted.
      case BrowseKeys::F3:
        Find([this] { return finder_.Search(Field()); });
        break;
      case BrowseKeys::F4:
      case BrowseKeys::ShiftF4:
        Find([this, Key] { return finder_.Again(Key == BrowseKeys::F4); });
        break;
      case BrowseKeys::F5:
        Find([this] { return finder_.Sort(Field()); });
        break;
      case BrowseKeys::F6:
        Find([this] { return finder_.Filter(Field()); });
        break;
      case BrowseKeys::ShiftF6:
        Find([this] { return finder_.ClearFilters(); });
        break;
      case BrowseKeys::F7:
        Find([this] { return finder_.CountValues(Field()); });
        break;
      case BrowseKeys::F8:
        Find([this] { return finder_.ToggleDeleted(); });
        break;
      default:
        break;
    }
    return Outcome::Stay;
  }

  int16_t Field() const { return static_cast<int16_t>(column_ + 1); }

  // One of the ways to records, on a stored record whose change is written
  // first; the rows are read anew around the record it leaves current.
  template <class Action>
  void Find(Action Act) {
    if (t_.RecordCount == 0 || !rows_.Settle()) return finder_.Refuse("Store the record first");
    if (Act()) rows_.Fill(rows_.Bar());
  }

  // The grid's keys on the screen's last row while it runs (in the colours
  // of the commands' key help); the command's help comes back after it.
  struct HelpLine {
    explicit HelpLine(const ScreenKeys& Keys)
        : row(TheScreen().Rows), columns(TheScreen().Columns), saved(static_cast<std::size_t>(columns)) {
      SaveCells(1, row, columns, row, saved.data());
      ScreenWindow window;  // not saving: what it writes stays when it closes
      DefineWindow(1, row, columns, row, 14, 4, 14, 4, 7, false, "", false, window);
      OpenWindow(window);
      Write(KeyLine(Keys, columns - 1));  // off the screen's last cell
      CloseWindow(window);
    }
    ~HelpLine() { RestoreCells(1, row, columns, row, saved.data()); }
    HelpLine(const HelpLine&) = delete;
    HelpLine& operator=(const HelpLine&) = delete;
    const int row, columns;  // the screen's last row and its width
    std::vector<ScreenCell> saved;
  };

  // The screen's size changed: the windows are laid out anew and the grid
  // takes the main window's new rows and columns, the bar on its record.
  void LayOutAgain() {
    help_.reset();
    LayOutWindowsAgain();
    layout_.SetColumns(WindowColumns());
    rows_.SetCount(RecordRows());
    UseNormalColours();
    ClearArea();
    help_.emplace(*keys_);
    rows_.Fill(std::min(rows_.Bar(), RecordRows() - 1));
  }

  void Column(int Delta) { column_ = std::clamp(column_ + Delta, 0, layout_.Count() - 1); }

  // The mark is written at once; a stored record may thereby move in the
  // index order, and a record not stored before is stored now.
  void AfterToggle() {
    if (t_.IndexActive || rows_.Shown()[static_cast<std::size_t>(rows_.Bar())].Record != t_.RecordNumber) {
      rows_.Fill(rows_.Bar());
    } else {
      rows_.Refresh();
    }
  }

  // The cell under the bar by the record form's entry rules, stored as the
  // form stores a field (only a value the user typed: the other fields keep
  // their bytes). The key that ended the entry then acts as in the grid;
  // ESC only ends the entry.
  Outcome EditCell() {
    const auto field = static_cast<int16_t>(column_ + 1);
    const bool before = t_.RecordChanged;
    UseHighlightColours();
    const std::string value =
        t_.FieldEditN(field, "", static_cast<int16_t>(layout_.X(column_)), static_cast<int16_t>(rows_.Bar() + 2));
    UseNormalColours();
    // An entry ended with ESC, or left as it was offered, stores nothing and
    // so changes nothing.
    t_.RecordChanged = FieldEntryStore(t_, field, value) || before;
    rows_.Refresh();
    if (EscapePressed) {
      EscapePressed = false;
      return Outcome::Stay;
    }
    if (!ExtendedKey && LastKey == Keys::CtrlT) return Plain(LastKey);
    if (!ExtendedKey) {  // Enter, Tab, typed full, a memo handled: the next column
      Column(1);
      return Outcome::Stay;
    }
    if (LastKey == Keys::F9) {  // the key hook has toggled the mark
      AfterToggle();
      return Outcome::Stay;
    }
    return Move(LastKey);
  }

  void Draw() {
    layout_.Show(column_);
    UseNormalColours();
    MoveCursor(1, 1);
    ClearToEndOfRow();
    layout_.ForShown([this](int C, int X) {
      if (C == column_) UseHighlightColours();
      MoveCursor(X, 1);
      WriteTableText(layout_.Name(C), std::min(layout_.Width(C), RoomFrom(X)));
      UseNormalColours();
    });
    const auto& shown = rows_.Shown();
    for (int r = 0; r < RecordRows(); ++r) {
      if (r == rows_.Bar()) UseHighlightColours();
      DrawRow(r + 2, r < static_cast<int>(shown.size()) ? &shown[static_cast<std::size_t>(r)] : nullptr);
      UseNormalColours();
    }
    DrawRecordStatus(t_);
    finder_.DrawStatus();
    MoveCursor(layout_.X(column_), rows_.Bar() + 2);
  }

  // Each cell is written by the record form's own display of its field, at
  // the column's place; the blanks between come from clearing the row.
  void DrawRow(int Y, const BrowseRow* Row) {
    MoveCursor(1, Y);
    ClearToEndOfRow();
    if (!Row) return;
    if (Row->Deleted) Write("*");
    layout_.ForShown([this, Y, Row](int C, int X) {
      MoveCursor(X, Y);
      WriteShownValue(Row->Cells[static_cast<std::size_t>(C)]);
    });
  }

  dBaseFile& t_;
  BrowseLayout layout_;
  BrowseView view_;
  BrowseFinder finder_;
  BrowseRows rows_;
  const ScreenKeys* keys_ = nullptr;  // the grid's keys, while it runs
  std::optional<HelpLine> help_;
  int column_ = 0;
  uint8_t previous_ = 0;  // the extended key before, for Home and End twice
  bool structure_ = false;
};

}  // namespace

bool RecordBrowse(dBaseFile& Table) {
  if (Table.FieldCount < 1) return false;
  return BrowseGrid(Table).Run();
}
