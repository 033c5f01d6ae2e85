// The record form: every field of the current record on its own row, paged
// when the fields outnumber the rows, with a status line on the last row.
#include <algorithm>
#include <string>

#include "forms/Browse.h"
#include "forms/FieldStore.h"
#include "forms/PassKey.h"
#include "forms/RecordStatus.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"

namespace {

// The 12 label columns: the name ending in column 10, ":" and a blank.
std::string FieldLabel(const std::string& Name) {
  std::string name = Name.substr(0, 10);
  return std::string(10 - name.size(), ' ') + name + ": ";
}

class RecordForm {
 public:
  explicit RecordForm(dBaseFile& Table) : t_(Table) {
    const OutputArea a = CurrentOutputArea();
    windowRows_ = static_cast<int16_t>(a.Y2 - a.Y1 + 1);
    fieldRows_ = std::max<int16_t>(1, std::min<int16_t>(t_.FieldCount, windowRows_ - 1));
  }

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
      if (LastKey == Keys::Esc || LastKey == Keys::F10) break;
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
        if (LastKey == Keys::Esc) return false;
      } else if (LastKey == Keys::F9) {
        ShowDeletedMark(t_);
      } else if (LastKey == Keys::F10 || LastKey == Keys::PgUp || LastKey == Keys::PgDn) {
        return true;
      }
    }
  }

  void DrawPage() {
    for (int16_t r = 1; r <= fieldRows_; ++r) {
      const int16_t i = static_cast<int16_t>(topField_ + r - 1);
      const std::string& name = t_.FieldNames[i - 1];
      t_.FieldShow(name, FieldLabel(name), 1, r);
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

  int16_t LastOnPage() const { return static_cast<int16_t>(topField_ + fieldRows_ - 1); }

  void BringOntoPage() {
    if (fieldNo_ < topField_) fieldNo_ = topField_;
    if (fieldNo_ > LastOnPage()) fieldNo_ = LastOnPage();
  }

  // Edits fields of one page until a new page is needed or ESC or F10 ends it.
  void FieldLoop() {
    BringOntoPage();
    for (;;) {
      const std::string value =
          t_.FieldEdit(t_.FieldNames[fieldNo_ - 1], "", 13, static_cast<int16_t>(fieldNo_ - topField_ + 1));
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
