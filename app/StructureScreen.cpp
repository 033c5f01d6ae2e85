/*
 * Edits a list of table fields in place, as rows of cells in a window, until the caller's save
 * function accepts it or the user leaves. A loop draws the screen, reads one key and turns it into
 * a step: stay, save or leave. The bar, the scroll position and the cell decide what a key acts
 * on. A cell's entry leaves its last key and the escape flag in the shared keyboard state, and the
 * screen reads both to move on. Cells check their own limits; the structure as a whole is checked
 * before saving.
 */
#include "app/StructureScreen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "app/AppWindows.h"
#include "input/KeyInput.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/PickList.h"
#include "table/TableCreate.h"
#include "util/Strings.h"

ScreenWindow StructureWindow;

namespace {

ScreenWindow TypeWindow;

// The screen's keys; its key line on an 80-column row is the entries of
// rank 0, F1 and Ctrl-Q follow where the row is wider.
ScreenKeys StructureKeys() {
  ScreenKeys keys{"[ Structure Keys ]", 0, {}};
  auto& e = keys.Entries;
  e.push_back({"Up / Down", "the field before / after; after the last: a new one", "", 0});
  e.push_back({"PgUp / PgDn", "a page back / on", "", 0});
  e.push_back({"Left / Right, Tab", "between the cells of the row (Shift-Tab back)", "", 0});
  e.push_back({"Enter, or typing", "edit the cell; the type from a list or by its letter", "", 0});
  e.push_back({"Ctrl-N", "insert a field above the bar", " Ctrl-N Insert", 0});
  e.push_back({"Ctrl-U", "remove the field under the bar", "  Ctrl-U Remove", 0});
  e.push_back({"Ctrl-Up / Ctrl-Down", "move the field under the bar up / down", "  Ctrl-Up/Ctrl-Down Move", 0});
  e.push_back({"Ctrl-End", "save the structure", "  Ctrl-End Save", 0});
  e.push_back({"ESC", "leave; after a change \" Leave without saving? \"", "  ESC Exit", 0});
  AddHelpAndQuitKeys(e, "  ");
  return keys;
}
const std::string Hint = "Enter or typing edits a cell; Left, Right and Tab move between the cells";

// Rows of the window's interior.
constexpr int CountsRow = 1, HeadRow = 3, FirstFieldRow = 4, LastFieldRow = 20, MessageRow = 22;
// 20 - 4 + 1 = 17 rows: the height of the scrolled part and also the step of PgUp and PgDn.
constexpr int FieldRows = LastFieldRow - FirstFieldRow + 1;
// The cells of a row: name, type, width, decimals.
constexpr int Cells = 4;
constexpr int CellX[Cells] = {8, 20, 32, 39};
constexpr int CellWidth[Cells] = {10, 9, 3, 3};
enum Cell { NameCell, TypeCell, WidthCell, DecimalsCell };

constexpr uint16_t TypeItemSize = 12;

const char* TypeName(char Type) {
  for (const FieldTypeChoice& c : StructureTypes())
    if (c.Type == Type) return c.Name;
  return nullptr;
}

std::string TypeText(char Type) {
  const char* name = TypeName(Type);
  return name ? name : std::string(1, Type);
}

// The ranges are spelled out so that the answer does not hang on the locale and bytes above 127
// are refused. AGE_2 passes; 2AGE and _AGE fail on the first character.
bool ValidNameCharacters(const std::string& Name) {
  if (Name.empty()) return true;  // no name yet: the check at saving names it
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(Name[0])) return false;
  return std::all_of(Name.begin(), Name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

bool IsNumberType(char T) { return T == 'N' || T == 'F'; }

// One run of the screen. Changes go straight into the caller's list, even when the user then
// leaves without saving. The list, the original and the save function are held by reference and
// must outlive the object; the title is a copy.
class StructureScreen {
 public:
  StructureScreen(TableStructure& Fields, const TableStructure& Original, const std::string& Title,
                  const StructureSave& Save)
      : f_(Fields), original_(Original), title_(Title), save_(Save) {}

  bool Run() {
    SetWindowTitle(Capped("[ STRUCTURE: " + title_ + " ]", 80), StructureWindow);
    const ScreenKeys keys = StructureKeys();
    const KeysInUse inUse(keys);
    OpenStatusHelp(keys);
    OpenWindow(StructureWindow);
    message_ = Hint;
    bool saved = false;
    for (;;) {
      Draw();
      const uint8_t key = GetKeyOrResize();
      if (ExtendedKey && key == Keys::Resize) {  // the windows at their new places, then drawn again
        LayOutWindowsAgain();
        continue;
      }
      const Step step = ExtendedKey ? Extended(key) : Plain(key);
      if (step == Step::Save) {
        // An unchanged structure never reaches the save function, and Run returns false. An empty
        // original means a table still to be made: even an empty list then goes on to TrySave,
        // where the check can answer it.
        if (SameStructure(f_, original_) && !original_.empty()) break;  // nothing to save
        if (TrySave()) {
          saved = true;
          break;
        }
      } else if (step == Step::Leave) {
        if (SameStructure(f_, original_) || AskLeave()) break;
      }
    }
    CloseWindow(StructureWindow);
    CloseWindow(StatusWindow);
    return saved;
  }

 private:
  enum class Step { Stay, Save, Leave };

  int Rows() const { return static_cast<int>(f_.size()) + 1; }  // the new-field row after the last
  bool OnNewRow() const { return bar_ == static_cast<int>(f_.size()); }

  Step Plain(uint8_t Key) {
    switch (Key) {
      case Keys::Esc:
        return Step::Leave;
      case Keys::Enter:
        if (!Editable(cell_)) {
          MoveCell(1, true);
          return Step::Stay;
        }
        Edit(false);
        return After();
      case Keys::Tab:
        MoveCell(1);
        return Step::Stay;
      case Keys::CtrlN:
        Insert();
        return Step::Stay;
      case Keys::CtrlU:
        Remove();
        return Step::Stay;
      default:
        if (Key < 32) return Step::Stay;
        PushBackKey(Key, false);  // the first character typed into the cell
        Edit(true);
        return After();
    }
  }

  Step Extended(uint8_t Key) {
    switch (Key) {
      case Keys::Up:
        MoveBar(-1);
        break;
      case Keys::Down:
        MoveBar(1);
        break;
      case Keys::PgUp:
        MoveBar(-FieldRows);
        break;
      case Keys::PgDn:
        MoveBar(FieldRows);
        break;
      case Keys::Left:
      case Keys::ShiftTab:
        MoveCell(-1);
        break;
      case Keys::Right:
        MoveCell(1);
        break;
      case Keys::CtrlUp:
        MoveField(-1);
        break;
      case Keys::CtrlDown:
        MoveField(1);
        break;
      case Keys::CtrlEnd:
        return Step::Save;
      case Keys::F1:
        ShowKeyHelp();
        break;
      default:
        break;
    }
    return Step::Stay;
  }

  // After a cell's entry the key that ended it acts as in the screen: Enter
  // and Tab go to the next cell, the others as they are.
  Step After() {
    // ESC inside a cell gives up that entry, not the screen; the flag is cleared so that it does
    // not outlast the entry.
    if (EscapePressed) {
      EscapePressed = false;
      return Step::Stay;
    }
    if (!ExtendedKey) {
      // A printable last key means the entry ended on a typed character, so the cell moves on as
      // after Enter. Other control codes leave it where it is.
      if (LastKey == Keys::Enter || LastKey == Keys::Tab || LastKey >= 32) MoveCell(1, true);
      return Step::Stay;
    }
    // The step is handed back to Run, so a Ctrl-End that ended the entry goes on to save, after
    // Edit has stored the value.
    return Extended(LastKey);
  }

  void MoveBar(int Delta) {
    // The highest row is f_.size(), the new-field row. With 12 fields, PgDn from row 5 asks for 22
    // and lands on 12.
    bar_ = std::clamp(bar_ + Delta, 0, Rows() - 1);
    DropUnusedNewField();
  }

  // Whether the cell of the bar's field takes an entry: widths are fixed
  // for D, L and M, decimals are a number's only.
  bool Editable(int C) const {
    // On the new-field row bar_ is one past the last element, so this must return before f_ is
    // indexed.
    if (OnNewRow()) return true;
    const StructureField& f = f_[static_cast<std::size_t>(bar_)];
    if (C == WidthCell) return FixedWidthOf(f.Type) == 0;
    if (C == DecimalsCell) return IsNumberType(f.Type);
    return true;
  }

  // After an entry (Wrap) the next cell that takes one, past the last cell
  // the next row's first.
  void MoveCell(int Delta, bool Wrap = false) {
    // With Wrap, cells that take no entry are stepped over: Enter on the type of a D field passes
    // 2 and 3, reaches 4 and goes to the next row's name. Without it the cell is held within 0 to
    // 3 and may rest on one that takes no entry.
    int to = cell_ + Delta;
    if (Wrap)
      while (to < Cells && !Editable(to)) ++to;
    if (Wrap && to >= Cells) {
      cell_ = 0;
      MoveBar(1);
      return;
    }
    cell_ = std::clamp(to, 0, Cells - 1);
  }

  void Insert() {
    // On the new-field row this appends. From 0 is what a field made on this screen carries;
    // DropUnusedNewField looks for the same starting values.
    f_.insert(f_.begin() + bar_, StructureField{"", 'C', 10, 0, 0});
    cell_ = NameCell;
    message_ = Hint;
  }

  void Remove() {
    if (OnNewRow()) return Beep(200, 600);
    // The bar keeps its number and so stands on the field that followed. After the last field
    // goes, that is the new-field row, so the index stays valid.
    f_.erase(f_.begin() + bar_);
    message_ = Hint;
  }

  void MoveField(int Delta) {
    const int to = bar_ + Delta;
    if (OnNewRow() || to < 0 || to >= static_cast<int>(f_.size())) return Beep(200, 600);
    std::swap(f_[static_cast<std::size_t>(bar_)], f_[static_cast<std::size_t>(to)]);
    bar_ = to;
  }

  // A field begun on the new-field row and left without a name or a change
  // is not kept.
  void DropUnusedNewField() {
    if (f_.empty()) return;
    const StructureField& last = f_.back();
    if (bar_ != static_cast<int>(f_.size()) - 1 && last.From == 0 && last.Name.empty() && last.Type == 'C' &&
        last.Length == 10 && last.Decimals == 0 && addedAtEnd_) {
      f_.pop_back();
      addedAtEnd_ = false;
      // With 3 fields, the last one begun and untouched, Down puts the bar on 3. The pop leaves 2
      // fields, and the bar is drawn back to 2, again the new-field row.
      bar_ = std::min(bar_, Rows() - 1);
    }
  }

  int Y() const { return FirstFieldRow + bar_ - top_; }

  void Edit(bool Typed) {
    if (OnNewRow()) {
      // Appended before the reference below is taken, because push_back may move the elements.
      // Draw and the cell editors then find a real field under the bar.
      f_.push_back(StructureField{"", 'C', 10, 0, 0});
      addedAtEnd_ = true;
    }
    StructureField& field = f_[static_cast<std::size_t>(bar_)];
    Draw();
    switch (cell_) {
      case NameCell:
        EditName(field);
        break;
      case TypeCell:
        EditType(field, Typed);
        break;
      case WidthCell:
        EditWidth(field);
        break;
      case DecimalsCell:
        EditDecimals(field);
        break;
      default:
        break;
    }
    if (EscapePressed && addedAtEnd_) {
      // Begun on the new-field row and abandoned: no field.
      f_.pop_back();
      addedAtEnd_ = false;
    } else if (!EscapePressed && !(cell_ == NameCell && field.Name.empty())) {
      // A finished entry makes the field one to keep. A name left empty does not: the mark stays,
      // and DropUnusedNewField can still take the field away.
      addedAtEnd_ = false;
    }
  }

  // One cell's text through line input, in the highlight colours.
  std::string Input(const std::string& Value, int Width) {
    UseHighlightColours();
    const std::string typed = input_.LineInput(Value, CellX[cell_], Y(), Width);
    UseNormalColours();
    return typed;
  }

  // Draws at once, because the editors ask again in loops of their own without coming back to the
  // Draw in Run.
  void Refuse(const std::string& Why) {
    Beep(200, 600);
    message_ = Why;
    Draw();
  }

  void EditName(StructureField& F) {
    std::string value = F.Name;
    for (;;) {
      const std::string typed = TrimLeft(TrimRight(Input(value, TableLimits::MaxNameLength)));
      if (EscapePressed) return;
      // A name left as it stands stays as it is stored, whatever it holds.
      if (typed == F.Name) return;
      value = UpperCase(typed);
      if (!ValidNameCharacters(value)) {
        Refuse("A name is a letter, then letters, digits or _");
        continue;
      }
      // The field itself is left out by its address. Empty names are not compared, so several
      // fields can wait for a name.
      const bool twice = std::any_of(f_.begin(), f_.end(), [&](const StructureField& o) {
        return &o != &F && !value.empty() && SameIgnoringCase(o.Name, value);
      });
      if (twice) {
        Refuse("Another field has the name " + value);
        continue;
      }
      break;
    }
    F.Name = value;
    message_ = Hint;
  }

  // Keeps what the new type allows. A width out of its range becomes 10, and decimals that no
  // longer fit become 0: an N of width 5 with 2 decimals turned into C stays 5 wide and loses the
  // decimals. Choosing the same type again changes nothing.
  void SetType(StructureField& F, char Type) {
    if (F.Type == Type) return;
    F.Type = Type;
    if (const int fixed = FixedWidthOf(Type); fixed > 0) {
      F.Length = fixed;
      F.Decimals = 0;
      return;
    }
    if (F.Length < 1 || F.Length > MaxWidthOf(Type)) F.Length = 10;
    if (Type == 'C' || F.Decimals > TableLimits::MaxNumericDecimals || (F.Decimals > 0 && F.Decimals > F.Length - 2))
      F.Decimals = 0;
  }

  // A letter typed chooses its type; Enter offers the list.
  void EditType(StructureField& F, bool Typed) {
    const auto& types = StructureTypes();
    if (Typed) {
      const uint8_t key = GetKey();
      const char letter = static_cast<char>(std::toupper(key));
      const auto it =
          std::find_if(types.begin(), types.end(), [&](const FieldTypeChoice& c) { return c.Type == letter; });
      LastKey = Keys::Enter;
      if (it == types.end()) return Refuse("The types are C, N, D, L and M");
      SetType(F, letter);
      message_ = Hint;
      return;
    }
    std::vector<std::array<uint8_t, TypeItemSize>> items;
    int32_t start = 1;
    for (std::size_t i = 0; i < types.size(); ++i) {
      auto& item = items.emplace_back();
      // An item is a length byte and up to 11 characters, the rest zero; a longer type name would
      // run past its end.
      item.fill(0);
      const std::size_t n = std::strlen(types[i].Name);
      item[0] = static_cast<uint8_t>(n);
      std::memcpy(item.data() + 1, types[i].Name, n);
      if (types[i].Type == F.Type) start = static_cast<int32_t>(i + 1);
    }
    OpenWindow(TypeWindow);
    const int32_t chosen = PickFromList(items.data(), TypeItemSize, static_cast<int32_t>(items.size()), start);
    CloseWindow(TypeWindow);
    // A plain Enter replaces the key that closed the list, so that After goes on to the next cell
    // once a type is chosen.
    LastKey = Keys::Enter;
    ExtendedKey = false;
    if (chosen < 1) {
      EscapePressed = true;  // nothing chosen: the cell stays
      return;
    }
    SetType(F, types[static_cast<std::size_t>(chosen - 1)].Type);
  }

  // A whole number typed into a cell of Width, or -1 when the text is none.
  static int WholeNumber(const std::string& Text) {
    const std::string t = TrimLeft(TrimRight(Text));
    // Three digits at most, so stoi cannot overflow; a sign or a point is refused. 007 gives 7,
    // while -5 gives -1, which both callers turn down as out of range.
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(t);
  }

  void EditWidth(StructureField& F) {
    if (FixedWidthOf(F.Type) > 0) return Refuse(TypeText(F.Type) + " fields have a fixed width");
    std::string value = std::to_string(F.Length);
    for (;;) {
      value = Input(value, CellWidth[WidthCell]);
      if (EscapePressed) return;
      const int width = WholeNumber(value);
      const int max = MaxWidthOf(F.Type);
      if (width < 1 || width > max) {
        Refuse("The width of " + TypeText(F.Type) + " is 1 to " + std::to_string(max));
        continue;
      }
      // The point and a digit before it need room: with 2 decimals a width of 4 passes, and 3 is
      // refused since 2 > 1. The decimals are not cut silently.
      if (F.Decimals > 0 && F.Decimals > width - 2) {
        Refuse("Decimals at most the width less 2: fewer decimals first");
        continue;
      }
      F.Length = width;
      break;
    }
    message_ = Hint;
  }

  void EditDecimals(StructureField& F) {
    if (!IsNumberType(F.Type)) return Refuse(TypeText(F.Type) + " fields have no decimals");
    std::string value = std::to_string(F.Decimals);
    for (;;) {
      value = Input(value, 2);
      if (EscapePressed) return;
      const int decimals = WholeNumber(value);
      // 0 is taken at any width. A width of 5 leaves room for 3 decimals, and a width of 1 or 2
      // for none, so the message keeps its limit from going below 0.
      if (decimals < 0 || decimals > TableLimits::MaxNumericDecimals || (decimals > 0 && decimals > F.Length - 2)) {
        Refuse("Decimals 0 to " + std::to_string(std::min(TableLimits::MaxNumericDecimals, std::max(0, F.Length - 2))) +
               " for a width of " + std::to_string(F.Length));
        continue;
      }
      F.Decimals = decimals;
      break;
    }
    message_ = Hint;
  }

  // The structure's check, then the caller's saving, over the screen.
  bool TrySave() {
    // Fields may have stayed without a name until now, so the list is judged as a whole here.
    // After a refusal Run goes on with the same list.
    const std::string problem = StructureProblem(f_, original_);
    if (!problem.empty()) {
      Refuse(Capped(problem, 76));
      return false;
    }
    if (save_(f_)) return true;
    message_ = "Not saved: the structure is as you left it";
    return false;
  }

  bool AskLeave() {
    const QuestionKeys real;  // asked on the way out too
    SetWindowTitle("", DialogWindow);
    OpenWindow(DialogWindow);
    MoveCursor(1, 1);
    Write(" Structure has been changed!");
    EndLine();
    Write(" Leave without saving? ");
    KeyInput answerInput;
    answerInput.StayInField = false;  // the one letter typed answers
    const std::string answer = answerInput.LineInput("N", 24, 2, 1);
    CloseWindow(DialogWindow);
    // The test for empty text must come first: strchr also finds the zero that ends its string, so
    // an empty answer would otherwise count as yes.
    return !answer.empty() && std::strchr("TYty", answer[0]) != nullptr;
  }

  void Draw() {
    // The scroll follows the bar no further than it must: with rows 0 to 16 shown, a bar on 17
    // makes top_ 1.
    if (bar_ < top_) top_ = bar_;
    if (bar_ >= top_ + FieldRows) top_ = bar_ - FieldRows + 1;
    UseNormalColours();
    MoveCursor(2, CountsRow);
    ClearToEndOfRow();
    Write("Fields: " + std::to_string(f_.size()) + "   Record length: " + std::to_string(RecordLengthOf(f_)) +
          " bytes");
    MoveCursor(1, HeadRow);
    ClearToEndOfRow();
    const char* heads[Cells] = {"Name", "Type", "Width", "Dec"};
    MoveCursor(4, HeadRow);
    Write("No");
    for (int c = 0; c < Cells; ++c) {
      const int n = static_cast<int>(std::strlen(heads[c]));
      // Heads of number columns end where the column ends: Width starts at 32 + 3 - 5 = 30.
      MoveCursor(c >= WidthCell ? CellX[c] + CellWidth[c] - n : CellX[c], HeadRow);
      Write(heads[c]);
    }
    for (int r = 0; r < FieldRows; ++r) DrawRow(top_ + r, FirstFieldRow + r);
    MoveCursor(2, MessageRow);
    ClearToEndOfRow();
    WriteTextWithNames(message_, 76);  // a file name in it shows in its own characters
    MoveCursor(CellX[cell_], Y());
  }

  void DrawRow(int I, int Y) {
    const bool isBar = I == bar_;
    if (isBar) UseHighlightColours();
    MoveCursor(1, Y);
    Write(std::string(46, ' '));
    // Rows past the fields stay blank; the new-field row shows its number and text only while the
    // bar is on it.
    if (I < static_cast<int>(f_.size())) {
      const StructureField& f = f_[static_cast<std::size_t>(I)];
      const std::string cells[Cells] = {f.Name, TypeText(f.Type), std::to_string(f.Length),
                                        IsNumberType(f.Type) ? std::to_string(f.Decimals) : std::string()};
      MoveCursor(3, Y);
      Write(std::to_string(I + 1), 3);
      for (int c = 0; c < Cells; ++c) {
        // The cell under the cursor stands out of the bar in the normal colours.
        if (isBar && c == cell_) UseNormalColours();
        MoveCursor(CellX[c], Y);
        if (c == NameCell) {
          // A name as stored, in the table's code page (another writer's may
          // hold more than ASCII).
          const int shown = WriteTableText(cells[c], CellWidth[c]);
          Write(std::string(static_cast<std::size_t>(std::max(0, CellWidth[c] - shown)), ' '));
        } else {
          // The subtraction is unsigned: without the min, a text longer than its cell would ask
          // for a huge string instead of no padding.
          const std::string pad(CellWidth[c] - std::min<std::size_t>(CellWidth[c], cells[c].size()), ' ');
          Write(c >= WidthCell ? pad + cells[c] : cells[c] + pad);
        }
        if (isBar) UseHighlightColours();
      }
    } else if (I == static_cast<int>(f_.size()) && isBar) {
      MoveCursor(3, Y);
      Write(std::to_string(I + 1), 3);
      MoveCursor(CellX[NameCell], Y);
      Write("(new field)");
    }
    UseNormalColours();
  }

  TableStructure& f_;
  const TableStructure& original_;
  std::string title_;
  const StructureSave& save_;
  std::string message_;
  KeyInput input_;
  int bar_ = 0, top_ = 0, cell_ = NameCell;
  // Set while a field begun on the new-field row can still be taken back, by ESC in Edit or by
  // moving the bar away.
  bool addedAtEnd_ = false;
};

bool defined_ = false;

void DefineStructureWindows() {
  if (defined_) return;
  defined_ = true;
  // box; text on background; frame; highlight on background; framed; title; saved
  DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "[ STRUCTURE ]", true, StructureWindow);
  DefineWindow(44, 6, 58, 13, 14, 0, 14, 0, 7, true, "[ TYPE ]", true, TypeWindow);
  StructureWindow.Centred = TypeWindow.Centred = true;  // the structure screen stays 80 x 24
}

}  // namespace

// Order counts, and lists of different lengths are never the same, since std::equal is given both
// ends. From is compared too, so a field removed and typed anew with the same name and sizes
// differs when its From does.
bool SameStructure(const TableStructure& A, const TableStructure& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const StructureField& a, const StructureField& b) {
    return a.Name == b.Name && a.Type == b.Type && a.Length == b.Length && a.Decimals == b.Decimals && a.From == b.From;
  });
}

bool EditStructure(TableStructure& Fields, const TableStructure& Original, const std::string& Title,
                   const StructureSave& Save) {
  DefineStructureWindows();
  return StructureScreen(Fields, Original, Title, Save).Run();
}
