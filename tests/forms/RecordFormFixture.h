// A table in a temporary directory with the record form's window open on a
// headless machine: the form is driven by key steps and read from the cells.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/Headless.h"
#include "screen/ErrorReport.h"
#include "screen/Windows.h"
#include "support/DbfFixture.h"
#include "support/ErrorCapture.h"
#include "support/HeadlessScreen.h"
#include "support/KeyScript.h"
#include "support/TempDir.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

// Writes table Base (.DBF, and a .DBT with the given memos, block 1 on,
// when a field is a memo) with one record per list of values.
inline void WriteTable(const std::string& Base, const std::vector<FieldSpec>& Fields,
                       const std::vector<std::vector<std::string>>& Records,
                       const std::vector<std::string>& Memos = {}) {
  DbfFixture fixture;
  fixture.Fields = Fields;
  for (const auto& values : Records) fixture.Add(values);
  for (const FieldSpec& f : Fields)
    if (f.Type == 'M') fixture.Version = 0x83;
  fixture.Write(Base + ".DBF");
  if (fixture.Version == 0x83) WriteDbt(Base + ".DBT", Memos);
}

class RecordFormTest : public HeadlessScreenTest {
 protected:
  void TearDown() override {
    if (table) table->TableClose();
    EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
  }

  // The table with its records (field texts in field order), and the form's
  // window: the program's main window, 1,1 - 80,24, framed, so the form has
  // 22 rows of 78 columns.
  void Make(const std::vector<FieldSpec>& Fields, const std::vector<std::vector<std::string>>& Records = {},
            const std::vector<std::string>& Memos = {}) {
    WriteTable(dir.Path("T"), Fields, Records, Memos);
    table = std::make_unique<dBaseFile>(dir.Path("T"));
    table->TableOpen();
    DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, window);
    OpenWindow(window);
  }

  bool EditRecord(int32_t Number) {
    table->RecordGet(Number);
    return table->RecordEdit();
  }

  std::string Field(int N) { return TrimRight(table->FieldGetN(static_cast<int16_t>(N))); }

  // Form row R (1 to 22) as shown: the window's interior columns.
  static std::string FormRow(int R) { return HeadlessMachine::Text(2, R + 1, 78); }
  // The text at form column X, row R.
  static std::string FormText(int X, int R, int Count) { return HeadlessMachine::Text(X + 1, R + 1, Count); }
  static uint8_t FormAttr(int X, int R) { return TheScreen().Attr(X + 1, R + 1); }
  // The label of the form row R, without its padding.
  static std::string LabelAt(int R) { return TrimLeft(FormText(1, R, 10)); }
  // The field the cursor stands in.
  static std::string CurrentField() { return LabelAt(TheScreen().CursorY - 1); }
  static std::string StatusLine() { return FormRow(22); }

  // The bytes of record N as the file holds them.
  std::string RawRecord(int32_t N) {
    std::ifstream f(dir.Path("T.DBF"), std::ios::binary);
    std::string record(table->RecordLength, '\0');
    f.seekg(table->HeaderLength + (N - 1) * table->RecordLength);
    f.read(record.data(), table->RecordLength);
    return record;
  }
  int Beeps() { return static_cast<int>(machine->Tones.size()); }

  TempDir dir;
  std::unique_ptr<dBaseFile> table;
  ScreenWindow window;
  KeySession keys{*machine};
  ErrorCapture errors;
};

// Fields F01 ... Fnn, each C(5).
inline std::vector<FieldSpec> NumberedFields(int Count) {
  std::vector<FieldSpec> fields;
  for (int i = 1; i <= Count; ++i) fields.push_back({(i < 10 ? "F0" : "F") + std::to_string(i), 'C', 5});
  return fields;
}
