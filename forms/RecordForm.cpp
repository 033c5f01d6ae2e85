// The record form: every field of the current record on its own row, paged
// when the fields outnumber the rows, with a status line on the last row.
#include <algorithm>
#include <string>

#include "forms/Browse.h"
#include "forms/FieldStore.h"
#include "forms/PassKey.h"
#include "forms/RecordStatus.h"
#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"

namespace {

constexpr int LabelWidth = 10;
constexpr int16_t ValueColumn = 13;

// The 12 label columns at the start of row Y: the name, in the table's code
// page, ending in column 10, then ":" and a blank.
void WriteFieldLabel(const std::string& Name, int Y) {
  const CodePage& page = TextCodePage();
  const std::string name = Name.substr(0, page.OffsetOfChar(Name, LabelWidth));
  MoveCursor(1, Y);
  Write(std::string(static_cast<std::size_t>(LabelWidth) - page.CharCount(name), ' '));
  WriteTableText(name);
  Write(": ");
}

class RecordForm {
 public:
  explicit RecordForm(dBaseFile& Table) : t_(Table) { TakeWindowRows(); }

  bool Run() {
    DrawRecordStatus(t_);
    if (t_.FieldCount < 1) return RunWithoutFields();
    for (;;) {
      DrawPage();
      FieldLoop();
      if (LastKey == Keys::F2) {
        // The grid on the same record; F2 there comes back to the form on
        // the record under its bar, ESC there leaves as ESC here does.
        if (!RecordBrowse(t_)) break;
        StartAgain();
        continue;
      }
      if (LastKey == Keys::Resize && ExtendedKey) {
        LayOutAgain();
        continue;
      }
      if (LastKey == Keys::Esc || LastKey == Keys::F10) break;
      if (LastKey == Keys::CtrlT && !ExtendedKey) break;  // the structure screen (the record command runs it)
      if (LastKey == Keys::PgUp && fieldNo_ == 1) break;
      if (LastKey == Keys::PgDn && fieldNo_ == t_.FieldCount) break;
    }
    return LastKey == Keys::F10 || LastKey == Keys::PgUp || LastKey == Keys::PgDn;
  }

 private:
  // A table without fields: the status line alone. F9 marks the record, F10,
  // PgUp and PgDn store it and go on, ESC leaves, as on any form.
  bool RunWithoutFields() {
    for (;;) {
      PassKey(t_);
      if (!ExtendedKey) {
        if (LastKey == Keys::Esc || LastKey == Keys::CtrlT) return false;  // Ctrl-T: the structure screen
      } else if (LastKey == Keys::F9) {
        ShowDeletedMark(t_);
      } else if (LastKey == Keys::F10 || LastKey == Keys::PgUp || LastKey == Keys::PgDn) {
        return true;
      } else if (LastKey == Keys::Resize) {
        LayOutAgain();
      }
    }
  }

  void DrawPage() {
    for (int16_t r = 1; r <= fieldRows_; ++r) {
      const int16_t i = static_cast<int16_t>(topField_ + r - 1);
      WriteFieldLabel(t_.FieldNames[static_cast<std::size_t>(i - 1)], r);
      t_.FieldShowN(i, "", ValueColumn, r);
      // A new record must not share the memo of the record it was copied from.
      if (t_.RecordNumber < 0 && t_.FieldNumber > 0 && FieldIsMemo(t_, t_.FieldNumber)) t_.FieldPutN(t_.FieldNumber, " ");
      if (CursorRow() == r) ClearToEndOfRow();  // a row filled to the edge has nothing left
    }
  }

  // The form from its first field, for the record now current.
  void StartAgain() {
    UseNormalColours();
    ClearArea();
    topField_ = 1;
    fieldNo_ = 1;
    DrawRecordStatus(t_);
  }

  void TakeWindowRows() {
    const OutputArea a = CurrentOutputArea();
    windowRows_ = static_cast<int16_t>(a.Y2 - a.Y1 + 1);
    fieldRows_ = std::max<int16_t>(1, std::min<int16_t>(t_.FieldCount, windowRows_ - 1));
  }

  // The screen's size changed: the windows are laid out anew and the page
  // takes the main window's rows, the field being typed kept on it.
  void LayOutAgain() {
    LayOutWindowsAgain();
    TakeWindowRows();
    topField_ = std::max<int16_t>(1, std::min<int16_t>(topField_, t_.FieldCount - fieldRows_ + 1));
    if (fieldNo_ > LastOnPage()) topField_ = static_cast<int16_t>(fieldNo_ - fieldRows_ + 1);
    UseNormalColours();
    ClearArea();
    DrawRecordStatus(t_);
  }

  int16_t LastOnPage() const { return static_cast<int16_t>(topField_ + fieldRows_ - 1); }

  void BringOntoPage() {
    if (fieldNo_ < topField_) fieldNo_ = topField_;
    if (fieldNo_ > LastOnPage()) fieldNo_ = LastOnPage();
  }

  // Edits fields of one page until a new page is needed or ESC or F10 ends it.
  void FieldLoop() {
    BringOntoPage();
    for (;;) {
      const std::string value = t_.FieldEditN(fieldNo_, "", ValueColumn, static_cast<int16_t>(fieldNo_ - topField_ + 1));
      FieldEntryStore(t_, fieldNo_, value);
      // Typed full, or a memo handled: go on as after Enter.
      if (!ExtendedKey && LastKey >= 32) LastKey = Keys::Enter;
      bool newPage = false;
      switch (LastKey) {
        case Keys::F9:
          ShowDeletedMark(t_);
          break;
        case Keys::PgUp:
          if (fieldNo_ == topField_) {
            topField_ = std::max<int16_t>(1, topField_ - fieldRows_);
            newPage = true;
          } else {
            fieldNo_ = topField_;
          }
          break;
        case Keys::PgDn:
          if (fieldNo_ == LastOnPage()) {
            topField_ = std::min<int16_t>(topField_ + fieldRows_, t_.FieldCount - fieldRows_ + 1);
            topField_ = std::max<int16_t>(1, topField_);
            newPage = true;
          } else {
            fieldNo_ = LastOnPage();
          }
          break;
        case Keys::Up:
          --fieldNo_;
          if (fieldNo_ < topField_) {
            topField_ = std::max<int16_t>(1, topField_ - 1);
            newPage = true;
          }
          break;
        case Keys::Right:
        case Keys::Tab:
        case Keys::Enter:
        case Keys::Down:
          ++fieldNo_;
          if (fieldNo_ > LastOnPage()) {
            if (fieldNo_ > t_.FieldCount) {
              fieldNo_ = t_.FieldCount;
            } else {
              ++topField_;
              newPage = true;
            }
          }
          break;
        case Keys::Esc:
        case Keys::F10:
        case Keys::F2:
          return;
        case Keys::Resize:
          if (ExtendedKey) return;
          break;
        case Keys::CtrlT:
          if (!ExtendedKey) return;
          break;
        default:
          break;
      }
      BringOntoPage();
      if (newPage) return;
    }
  }

  dBaseFile& t_;
  int16_t windowRows_ = 0;
  int16_t fieldRows_ = 1;
  int16_t topField_ = 1;
  int16_t fieldNo_ = 1;
};

}  // namespace

bool dBaseFile::RecordEdit() {
  UseNormalColours();
  ClearArea();
  RecordChanged = false;
  DeleteKeyActive = true;
  const bool result = RecordForm(*this).Run();
  DeleteKeyActive = false;
  return result;
}
