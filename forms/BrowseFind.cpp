/*
 * Carries out the grid's keys for finding, sorting, filtering and counting: it asks for what it
 * needs in small windows, builds a FieldMatch or RecordCondition from the answer and hands that to
 * the view, which does the work on the records. The result of a key method says whether the rows
 * must be read anew, not whether the key succeeded, so several refusals still return true. The
 * last search is kept between calls for repeating it, and a refusal's message stays in message_
 * for DrawStatus until it is cleared.
 */
#include "forms/BrowseFind.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "forms/BrowseCount.h"
#include "forms/BrowseView.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/Windows.h"
#include "table/RecordCondition.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

constexpr uint16_t BeepMs = 200, BeepHz = 600;
constexpr int16_t BadExpression = 601;
// F6's windows: room for an expression.
constexpr int FilterLeft = 6, FilterRight = 74, FilterWidth = 65;
const char* const NothingFound = "Nothing more found";
const char* const NonePass = "No record passes";
const char* const NotForMemo = "Not for memo fields";

// Rows count from 1, so this is also the number of the window's last row, where the status line
// stands.
int WindowRows() {
  const OutputArea a = CurrentOutputArea();
  return a.Y2 - a.Y1 + 1;
}

// The place text DrawRecordStatus writes at column 12.
std::string PlaceText(const dBaseFile& T) {
  // DrawStatus uses only the length of this text, so it must stay as long as the one on screen.
  // "Update 12/340" has 13 characters, which puts the order text at column 12 + 13 + 2 = 27.
  return T.RecordNumber < 0 ? "Append EOF/" + std::to_string(T.RecordCount)
                            : "Update " + std::to_string(T.RecordNumber) + "/" + std::to_string(T.RecordCount);
}

char RuleMark(MatchRule Rule) {
  switch (Rule) {
    case MatchRule::Contains:
      return '~';
    case MatchRule::StartsWith:
      return '^';
    case MatchRule::Equals:
      return '=';
  }
  return '~';
}

// While the grid's own windows ask for a text, F9 only edits the text.
struct NoDeleteKey {
  // Both settings are saved before the body changes them, and the destructor puts them back on
  // every return. In Filter the object lives to the end of the method, so they stay changed while
  // the view applies the filter too.
  explicit NoDeleteKey(dBaseFile& T) : t(T), was(T.DeleteKeyActive), stay(T.StayInField) {
    t.DeleteKeyActive = false;
    t.StayInField = true;
  }
  ~NoDeleteKey() {
    t.DeleteKeyActive = was;
    t.StayInField = stay;
  }
  dBaseFile& t;
  bool was, stay;
};

}  // namespace

bool BrowseFinder::Memo(int16_t Field) const {
  return t_.FieldList[static_cast<std::size_t>(Field - 1)].FieldType == 'M';
}

void BrowseFinder::Refuse(const std::string& Why) {
  Beep(BeepMs, BeepHz);
  message_ = Why;
}

// Text is both the text offered and the answer; after ESC it is left as it was. EscapePressed is
// cleared so that the ESC that closed this window is not taken for another one later.
bool BrowseFinder::Ask(const std::string& Title, const std::string& Label, std::string& Text, int Width, int Left,
                       int Right) {
  ScreenWindow window;
  DefineWindow(Left, 8, Right, 11, 1, 7, 14, 7, 0, true, Title, true, window);
  window.Centred = true;
  OpenWindow(window);
  MoveCursor(2, 1);
  Write(Label);
  NoDeleteKey keep(t_);
  UseHighlightColours();
  const std::string typed = t_.LineInput(Text, 2, 2, Width);
  UseNormalColours();
  CloseWindow(window);
  if (EscapePressed) {
    EscapePressed = false;
    return false;
  }
  Text = typed;
  return true;
}

bool BrowseFinder::GoTo() {
  std::string text;
  if (!Ask("[ Go To ]", "Record number:", text, 10)) return false;
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  const std::string digits = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  // Blanks inside the number, signs and letters are all refused here. Ten digits fit a long long,
  // so the range is tested before the cast below: 4294967297 would become 1 as an int32_t.
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
    Refuse("No record " + digits);
    return false;
  }
  const long long n = std::atoll(digits.c_str());
  if (n < 1 || n > t_.RecordCount) {
    Refuse("No record " + digits);
    return false;
  }
  // The number is within the table here, so a failure is told as a record the view does not show.
  if (!view_.GoToRecord(static_cast<int32_t>(n))) {
    Refuse("Record " + digits + " not shown");
    return false;
  }
  return true;
}

bool BrowseFinder::Search(int16_t Field) {
  // The last text is offered again only in the column it was searched in.
  std::string text = search_ && search_->Field() == Field ? search_->Text() : std::string();
  if (!Ask("[ Search " + t_.FieldNames[static_cast<std::size_t>(Field - 1)] + " ]", "Text to find:", text, 37))
    return false;
  // Kept even when nothing is found, so Again can repeat this search in either direction.
  search_ = std::make_unique<FieldMatch>(t_, Field, text, MatchRule::Contains);
  return Again(true);
}

bool BrowseFinder::Again(bool Forward) {
  if (!search_) {
    Refuse("F3 first");
    return false;
  }
  if (view_.Find(*search_, Forward)) return true;
  message_ = NothingFound;
  return false;
}

bool BrowseFinder::Sort(int16_t Field) {
  if (Memo(Field)) {
    Refuse(NotForMemo);
    return false;
  }
  // A sort that fails beeps and leaves a message, but the rows are read anew all the same.
  if (!view_.StepSort(Field)) Refuse("Not sorted");
  return true;
}

bool BrowseFinder::Filter(int16_t Field) {
  std::string text;
  // The text of a filter already on this column is offered for editing.
  for (const auto& f : view_.Filters())
    if (f->Field() == Field) text = f->Text();
  const std::string name = t_.FieldNames[static_cast<std::size_t>(Field - 1)];
  // The text may be an expression: the windows are wider than the others.
  if (!Ask("[ Filter " + name + " ]", "Text:", text, FilterWidth, FilterLeft, FilterRight)) return false;
  // How the column is to hold it: C contains, S starts with, E equals; or
  // X: the text is a condition over the record's fields.
  ScreenWindow window;
  DefineWindow(FilterLeft, 8, FilterRight, 11, 1, 7, 14, 7, 0, true, "[ Filter " + name + " ]", true, window);
  window.Centred = true;
  OpenWindow(window);
  MoveCursor(2, 1);
  Write("C contains, S starts with, E equals, X expression:");
  NoDeleteKey keep(t_);
  std::string answer = "C";
  for (;;) {
    UseHighlightColours();
    answer = t_.LineInput(answer, 2, 2, 1);
    UseNormalColours();
    // Asks again until one of the eight letters or ESC comes, so after the ESC test below
    // answer[0] is there to be read.
    if (EscapePressed || (!answer.empty() && std::strchr("CcSsEeXx", answer[0]) != nullptr)) break;
    Beep(BeepMs, BeepHz);
  }
  CloseWindow(window);
  if (EscapePressed) {
    EscapePressed = false;
    return false;
  }
  // Clearing bit 0x20 makes a small letter a capital: 'c' is 0x63 and becomes 0x43, 'C'.
  const char c = static_cast<char>(answer[0] & ~0x20);
  if (c == 'X') return FilterBy(text);
  const MatchRule rule = c == 'S' ? MatchRule::StartsWith : c == 'E' ? MatchRule::Equals : MatchRule::Contains;
  if (view_.AddFilter(std::make_unique<FieldMatch>(t_, Field, text, rule))) return true;
  Refuse(NonePass);
  return true;  // the record was read anew all the same
}

bool BrowseFinder::FilterBy(const std::string& Expression) {
  auto condition = std::make_unique<RecordCondition>(t_);
  std::string why;
  // Parsed before the view is touched, and handed over only when good; the view then owns the
  // condition.
  if (!condition->Parse(TrimRight(Expression), why)) {
    // The grid stays as it was.
    ReportError(BadExpression, Capped(why));
    return false;
  }
  if (view_.SetCondition(std::move(condition))) return true;
  Refuse(NonePass);
  return true;
}

bool BrowseFinder::ClearFilters() {
  // Hidden deleted records do not count here: with only those in force the key does nothing.
  if (view_.Filters().empty() && !view_.Condition()) return false;
  view_.ClearFilters();
  return true;
}

bool BrowseFinder::ToggleDeleted() {
  if (!view_.SetHideDeleted(!view_.HideDeleted())) Refuse(NonePass);
  return true;
}

bool BrowseFinder::CountValues(int16_t Field) {
  if (Memo(Field)) {
    Refuse(NotForMemo);
    return false;
  }
  std::string value;
  const int64_t place = view_.Place();
  // The window moves the current record, so the place is taken before it and sought again after
  // it, also after ESC and before a new filter is added. For the same reason ESC still returns
  // true.
  const bool chosen = ShowValueCounts(t_, view_, Field, value);
  view_.Seek(place);  // the window read other records
  if (!chosen) return true;
  if (!view_.AddFilter(std::make_unique<FieldMatch>(t_, Field, value, MatchRule::Equals))) Refuse(NonePass);
  return true;
}

void BrowseFinder::DrawStatus() const {
  const OutputArea a = CurrentOutputArea();
  const int right = a.X2 - a.X1;  // the second-last column of the window
  const int x = 12 + static_cast<int>(PlaceText(t_).size()) + 2;
  if (x > right) return;
  std::string text;
  if (!message_.empty()) {
    text = message_;
  } else {
    if (view_.SortField() != 0)
      text = "Sort " + t_.FieldNames[static_cast<std::size_t>(view_.SortField() - 1)] +
             (view_.Descending() ? " down" : " up");
    else
      text = t_.IndexActive ? "Index order" : "File order";
  }
  UseHighlightColours();
  MoveCursor(x, WindowRows());
  // Cut at the right column, while at below moves on by the full length; a text that was cut thus
  // leaves no room for the filter part.
  Write(text.substr(0, static_cast<std::size_t>(right - x + 1)));
  int at = x + static_cast<int>(text.size());
  if (message_.empty() && view_.Filtered() && at + 2 <= right) {
    // The filter: NAME~text (contains), NAME^text (starts with), NAME=text
    // (equals), "-Deleted" when deleted records are hidden; how many pass.
    MoveCursor(at + 2, WindowRows());
    at += 2;
    // Writes S at column at, cut to the room left, and moves at on, so the calls must follow the
    // order on screen. Table text moves it by what WriteTableText returns, not by the length of S.
    auto put = [&](const std::string& S, bool Table) {
      if (at > right) return;
      const int room = right - at + 1;
      if (Table) {
        at += WriteTableText(S, room);
        return;
      }
      const std::string cut = S.substr(0, static_cast<std::size_t>(room));
      Write(cut);
      at += static_cast<int>(cut.size());
    };
    put("Filter ", false);
    bool first = true;
    for (const auto& f : view_.Filters()) {
      if (!first) put(" ", false);
      first = false;
      put(t_.FieldNames[static_cast<std::size_t>(f->Field() - 1)] + RuleMark(f->Rule()), false);
      put(f->Text(), true);
    }
    if (const RecordCondition* x = view_.Condition()) {
      put(first ? "X:" : " X:", false);
      put(x->Text(), true);
      first = false;
    }
    if (view_.HideDeleted()) put(first ? "-Deleted" : " -Deleted", false);
    put(": " + std::to_string(view_.Count()), false);
  }
  // A text that reached the key help at the row's right end ("Ctrl-T
  // Structure", drawn before) leaves no piece of it behind.
  const int help = right + 1 - static_cast<int>(sizeof("Ctrl-T Structure") - 1);
  // The help text has 16 characters: with right at 79 it starts at column 64. A text ending at
  // column 61 leaves two blanks and the help stays; one ending at 62 or later has the rest of the
  // row blanked.
  if (at >= help - 1 && at <= right) {
    MoveCursor(at, WindowRows());
    Write(std::string(static_cast<std::size_t>(right - at + 1), ' '));
  }
  UseNormalColours();
}
