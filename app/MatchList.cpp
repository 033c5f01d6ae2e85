#include "app/MatchList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/KeyHelp.h"
#include "screen/PickList.h"
#include "screen/ScreenServices.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Strings.h"

MatchList Matches;

namespace {

constexpr std::size_t DisplayCapacity = 127;
constexpr uint16_t RecordNumberBytes = 4;
constexpr uint16_t EntryOverhead = 1 + RecordNumberBytes;  // length byte and record number
constexpr int64_t FirstEntries = 1024;                     // room of the first block
constexpr int16_t NoMemoryCode = 203;                      // the run-time's "heap overflow"
constexpr uint8_t BlinkBit = 0x80;

MatchRealloc realloc_ = nullptr;

void* Grow(void* Block, std::size_t Bytes) { return realloc_ ? realloc_(Block, Bytes) : std::realloc(Block, Bytes); }

// Column and row of the interior that centre a text of Length characters.
void CentreCursor(int Length) {
  const OutputArea a = CurrentOutputArea();
  MoveCursor((a.X2 - a.X1 + 1 - Length) / 2 + 1, (a.Y2 - a.Y1) / 2 + 1);
}


}  // namespace

void SetMatchRealloc(MatchRealloc Function) { realloc_ = Function; }

std::string AppendEntryText(int Width) {
  if (Width < 0) Width = 0;
  const int at = std::max((Width - 10) / 2 + 1, 1);
  std::string text(static_cast<std::size_t>(Width), ' ');
  text.insert(static_cast<std::size_t>(at - 1), "- APPEND -");
  text.resize(static_cast<std::size_t>(Width));
  return text;
}

void MatchList::Init(dBaseFile* Table, const std::string& Title, int X1, int Y1, int X2, int Y2,
                     int TextColour, int TextBackground, int FrameColour, int HighlightColour,
                     int HighlightBackground) {
  DefineWindow(X1, Y1, X2, Y2, TextColour, TextBackground, FrameColour, HighlightColour,
               HighlightBackground, true, Title, true, ItemsWindow);
  MatchTable = Table;
  MatchItems.reset();
  MatchBytes = 0;
  MatchCount = 0;
  MatchChoice = 1;
  AppendEntry = false;
  AppendChosen = false;
  SortAscending = true;
}

void MatchList::SetAppendEntry(bool On) {
  AppendEntry = On;
  AppendChosen = false;
  ClearMatches();
}

void MatchList::ClearMatches() {
  MatchItems.reset();
  MatchBytes = 0;
  MatchCount = 0;
  MatchChoice = 1;
}

// Makes the block hold Entries entries, keeping those it has. On failure the
// block is released: a list that did not fit is no list.
bool MatchList::GrowTo(int64_t Entries) {
  const auto bytes = static_cast<std::size_t>(Entries) * MatchItemSize;
  void* grown = Grow(MatchItems.get(), bytes == 0 ? 1 : bytes);
  if (grown == nullptr) {
    ClearMatches();
    return false;
  }
  (void)MatchItems.release();  // realloc has taken the old block over
  MatchItems.reset(static_cast<uint8_t*>(grown));
  MatchBytes = static_cast<int64_t>(bytes);
  return true;
}

// Gives back the room of the entries not used; the list stays as it is when
// the block cannot be moved.
void MatchList::ShrinkToCount() {
  const auto bytes = static_cast<std::size_t>(MatchCount) * MatchItemSize;
  void* smaller = Grow(MatchItems.get(), bytes);
  if (smaller == nullptr) return;
  (void)MatchItems.release();
  MatchItems.reset(static_cast<uint8_t*>(smaller));
  MatchBytes = static_cast<int64_t>(bytes);
}

void MatchList::StoreEntry(int32_t N, const std::string& Text, int32_t Record) {
  uint8_t* entry = MatchItems.get() + static_cast<std::size_t>(N - 1) * MatchItemSize;
  // A text longer than the entry is cut between characters of the table's page.
  const auto room = static_cast<std::size_t>(MatchItemSize - EntryOverhead);
  const std::size_t length = Text.size() > room ? TextCodePage().PreviousChar(Text, room + 1) : Text.size();
  entry[0] = static_cast<uint8_t>(length);
  std::memcpy(entry + 1, Text.data(), length);
  std::memset(entry + 1 + length, 0, MatchItemSize - EntryOverhead - length);
  PutLE32(entry + MatchItemSize - RecordNumberBytes, static_cast<uint32_t>(Record));
}

MatchTerm MatchList::Term(const std::string& Expression) const {
  return {MatchTable->SingleFieldOf(Expression), Expression};
}

bool MatchList::BuildMatches(std::string SearchField, std::string SearchText, std::string DisplayField) {
  // Field names are found whatever their case; as given, each of two names
  // that differ only in case finds its own field.
  return Build(Term(SearchField), std::move(SearchText), Term(DisplayField));
}

bool MatchList::BuildMatchesN(int16_t SearchField, std::string SearchText, int16_t DisplayField) {
  return Build({SearchField, {}}, std::move(SearchText), {DisplayField, {}});
}

bool MatchList::SearchTable(const std::string& SearchField, std::string SearchText, const std::string& DisplayField) {
  return Search(Term(SearchField), std::move(SearchText), Term(DisplayField));
}

bool MatchList::SearchTableN(int16_t SearchField, std::string SearchText, int16_t DisplayField) {
  return Search({SearchField, {}}, std::move(SearchText), {DisplayField, {}});
}

bool MatchList::Build(const MatchTerm& SearchField, std::string SearchText, const MatchTerm& DisplayField) {
  OpenWindow(ItemsWindow);
  AppendChosen = false;
  const uint8_t attribute = TextAttribute();
  SetTextAttribute(attribute | BlinkBit);
  CentreCursor(7);
  Write("Working");
  SetTextAttribute(attribute);
  if (!Search(SearchField, std::move(SearchText), DisplayField)) {
    CloseWindow(ItemsWindow);
    return false;
  }
  ClearArea();  // the "Working" text goes
  const bool chosen = PickMatch();
  CloseWindow(ItemsWindow);
  return chosen;
}

namespace {

// The text of Term for the table's current record, into Out (whose room is
// reused): a field's bytes as stored (a binary-kept one's value text), or
// the key expression's text.
void TermText(dBaseFile& Table, const MatchTerm& Term, std::string& Out) {
  if (Term.Field < 1) {
    char type = 'C';
    Table.KeyEvaluate(Term.Expression, type, Out);
    return;
  }
  if (!FieldBytesAreText(Table, Term.Field)) {
    // A value kept in binary (I, Y, T, B, ...): its value text, padded to
    // one width in every record.
    Out = FieldKeyText(Table, Term.Field);
    return;
  }
  const dBaseFile::FieldPlace place = Table.PlaceOf(Term.Field);
  Out.assign(reinterpret_cast<const char*>(Table.RecordBuffer.data()) + place.From, place.Length);
}

// With four-digit years a date field is shown, and searched, as the screens
// show dates (MM/DD/YYYY); otherwise as stored.
bool ShownAsDate(const dBaseFile& Table, const MatchTerm& Term) {
  return DateRules().Century && Term.Field >= 1 && Term.Field <= Table.FieldCount &&
         Table.FieldList[static_cast<std::size_t>(Term.Field - 1)].FieldType == 'D';
}

}  // namespace

// The entries of stored dates, sorted as stored (so in the order of the
// dates), shown as the screens show dates.
void MatchList::ShowDates(int32_t Count) {
  for (int32_t n = 1; n <= Count; ++n) {
    const uint8_t* entry = MatchItems.get() + static_cast<std::size_t>(n - 1) * MatchItemSize;
    const std::string stored(reinterpret_cast<const char*>(entry) + 1, entry[0]);
    StoreEntry(n, ShownDateText(DateToDayNumber(stored)), static_cast<int32_t>(GetLE32(entry + MatchItemSize - RecordNumberBytes)));
  }
}

bool MatchList::Search(const MatchTerm& SearchField, std::string SearchText, const MatchTerm& DisplayField) {
  dBaseFile& table = *MatchTable;
  ClearMatches();
  // The search runs in physical order, whatever index is attached.
  const bool indexActive = table.IndexActive;
  table.IndexActive = false;
  table.RecordGet(TopRecord);

  const bool searchDates = ShownAsDate(table, SearchField);
  const bool displayDates = ShownAsDate(table, DisplayField);
  std::string shown;  // a date as shown, for the comparison
  auto compared = [&](const char* Bytes, std::size_t Size) -> std::pair<const char*, std::size_t> {
    if (!searchDates) return {Bytes, Size};
    shown = ShownDateText(DateToDayNumber(std::string(Bytes, Size)));
    return {shown.data(), shown.size()};
  };
  std::string value;
  TermText(table, SearchField, value);
  const std::size_t valueSize = compared(value.data(), value.size()).second;
  // The search text and the field are in the table's code page; a text
  // longer than the field is cut to it by whole characters.
  const CodePage& page = TextCodePage();
  while (SearchText.size() > valueSize) SearchText.resize(page.PreviousChar(SearchText, SearchText.size()));
  const std::string key = page.UpperCase(SearchText);
  auto matches = [&](const char* Bytes, std::size_t Size) {
    const auto text = compared(Bytes, Size);
    return page.StartsWithUpperCase(text.first, text.second, key);
  };
  std::string sample;
  TermText(table, DisplayField, sample);
  sample = Capped(sample, DisplayCapacity);
  const std::size_t shownSize = displayDates ? static_cast<std::size_t>(ShownDateWidth()) : sample.size();
  MatchItemSize = static_cast<uint16_t>(std::max(sample.size(), shownSize) + EntryOverhead);

  // Room for every record at most; the block starts small and doubles.
  const int64_t room = static_cast<int64_t>(table.RecordCount) + (AppendEntry ? 1 : 0);
  int64_t capacity = std::min(room, FirstEntries);
  bool fits = GrowTo(capacity);
  const bool sameField = SearchField.Field == DisplayField.Field && SearchField.Expression == DisplayField.Expression;
  int32_t n = 0;
  std::string v;  // one text for every record: the scan allocates nothing per record
  // Stores the current record's entry; false when the block cannot grow.
  auto take = [&](const std::string& Text) {
    if (n == capacity) {
      capacity = std::max<int64_t>(n + 1, std::min(room, capacity * 2));
      if (!GrowTo(capacity)) return false;
    }
    StoreEntry(n + 1, Text, table.RecordNumber);
    ++n;
    return true;
  };
  if (SearchField.Field > 0 && FieldBytesAreText(table, SearchField.Field)) {
    // A field kept as text: its bytes are tested where the record lies in the file
    // layer's buffer; only a match is read out as the current record.
    const dBaseFile::FieldPlace place = table.PlaceOf(SearchField.Field);
    if (fits) table.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
      if (!matches(reinterpret_cast<const char*>(Record) + place.From, place.Length)) return true;
      table.RecordGet(N);
      TermText(table, DisplayField, v);
      return fits = take(v);
    });
  } else {
    std::string d;
    while (fits && !table.AtEnd) {
      TermText(table, SearchField, v);
      // The same expression on the same record gives the same text.
      if (matches(v.data(), v.size())) {
        if (!sameField) TermText(table, DisplayField, d);
        fits = take(sameField ? v : d);
      }
      table.RecordGet(NextRecord);
    }
  }
  table.IndexActive = indexActive;
  table.RecordGet(TopRecord);

  if (fits) {
    MatchCount = n;
    SortItems(MatchItems.get(), MatchItemSize, n, SortAscending);
    if (displayDates) ShowDates(n);
    if (AppendEntry && n == capacity) fits = GrowTo(n + 1);
    if (AppendEntry && fits) {
      StoreEntry(n + 1, AppendEntryText(MatchItemSize - EntryOverhead), 0);
      MatchCount = n + 1;
    }
  }
  if (!fits) {
    ReportError(NoMemoryCode, "Not enough memory for the list of matches");
    return false;
  }
  if (capacity > MatchCount && MatchCount > 0) ShrinkToCount();
  return true;
}

bool MatchList::PickMatch() {
  AppendChosen = false;
  int32_t sel = 0;
  if (MatchCount > 0) {
    const ListFollowsSize follows;  // the list and the status line are the screen's only windows
    sel = PickFromList(MatchItems.get(), MatchItemSize, MatchCount, MatchChoice, true);
  } else {
    CentreCursor(5);
    Write("Empty");
    HideCursor();
    uint8_t key;
    do {
      key = GetKey();
      if (ExtendedKey && key == Keys::F1) ShowKeyHelp();
    } while (ExtendedKey || (key != Keys::Enter && key != Keys::Esc));
    ShowCursor();
  }
  if (sel <= 0) return false;
  if (AppendEntry && sel == MatchCount) {
    AppendChosen = true;
  } else {
    const uint8_t* entry = MatchItems.get() + static_cast<std::size_t>(sel - 1) * MatchItemSize;
    const auto number = static_cast<int32_t>(GetLE32(entry + MatchItemSize - RecordNumberBytes));
    MatchTable->RecordGet(number);
    if (MatchTable->RecordNumber != number) {
      // The master index has no entry for the record (an index another
      // program did not keep up to date, or the records past a header's
      // count): the record found is read in file order all the same, so that
      // the record edited is the one chosen, not the one in hand before. A
      // write gives the index its entry.
      const bool indexActive = MatchTable->IndexActive;
      MatchTable->IndexActive = false;
      MatchTable->RecordGet(number);
      MatchTable->IndexActive = indexActive;
    }
  }
  MatchChoice = sel;
  return true;
}
