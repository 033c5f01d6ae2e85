// Names on the status line a typed character the table's code page cannot
// hold ("ø is not in code page 437"), instead of only the beep: the user sees
// which character did not go in and why, and the rest of what is typed goes
// on into the field.
#pragma once
#include <string>

class CodePage;

// The message for Typed, UTF-8: the character as typed (its U+ number when
// it does not fit one cell of the screen) and the page's name, its number
// for a numbered page ("code page 437", "code page 1252").
std::string RefusalText(char32_t Typed, const CodePage& Page);

// While one lives (the typing of a field, the memo editor), refused
// characters are named; elsewhere they get the beep alone. The message goes
// at the right end of the last row of the window current when the character
// is typed (the status line of the record form and the grid; the row below a
// window whose last row is the one being typed), or of the span given, in
// the highlight colours. It stands while the note lives, until
// another refusal replaces it or Clear; when the note ends it stands until
// the next key is read, so that a message about the last characters of a
// field is seen after the field is left. Then the cells under it come back,
// unless something else has been drawn there meanwhile.
class RefusalNote {
 public:
  RefusalNote();
  // On screen row Y from column X1 to X2 (absolute, 1-based).
  RefusalNote(int X1, int X2, int Y);
  ~RefusalNote();
  RefusalNote(const RefusalNote&) = delete;
  RefusalNote& operator=(const RefusalNote&) = delete;

  void Show(char32_t Typed);
  // Takes this note's message away now.
  void Clear();

 private:
  RefusalNote* outer_;
  bool inWindow_ = true;
  int spanX1_ = 0, spanX2_ = 0, spanY_ = 0;
};
