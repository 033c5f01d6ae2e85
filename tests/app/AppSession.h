// A whole run of the program on a headless machine: a table made in a
// temporary directory, the program started on it with a key script, and the
// files read back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Rovana.h"
#include "platform/Printer.h"
#include "platform/Headless.h"
#include "screen/ErrorReport.h"
#include "support/DbfFixture.h"
#include "support/ErrorCapture.h"
#include "support/FaultFileEnv.h"
#include "support/KeyScript.h"
#include "support/TempDir.h"
#include "util/Strings.h"

class AppSessionTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(errors.Errors.empty()) << errors.Describe(); }

  // A table T of NAME C(8), AGE N(3) with the given records.
  void MakeTable(const std::vector<std::vector<std::string>>& Records) {
    DbfFixture fixture;
    fixture.Fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}};
    for (const auto& values : Records) fixture.Add(values);
    fixture.Write(dir.Path("T.DBF"));
  }

  // Runs the program on table T; the banner's key is given first.
  int Run(std::vector<std::string> Arguments = {}) {
    if (Arguments.empty()) Arguments = {dir.Path("T")};
    std::vector<const char*> argv = {"rovana"};
    for (const std::string& a : Arguments) argv.push_back(a.c_str());
    return RovanaMain(static_cast<int>(argv.size()), argv.data());
  }

  std::string FileBytes(const std::string& Name) { return ReadFileBytes(dir.Path(Name)); }

  // The records as the file holds them, deletion flag first.
  std::vector<std::string> Records() {
    const std::string dbf = FileBytes("T.DBF");
    const auto count = static_cast<uint8_t>(dbf[4]) | static_cast<uint8_t>(dbf[5]) << 8;
    const auto header = static_cast<uint8_t>(dbf[8]) | static_cast<uint8_t>(dbf[9]) << 8;
    const auto length = static_cast<uint8_t>(dbf[10]) | static_cast<uint8_t>(dbf[11]) << 8;
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) records.push_back(dbf.substr(header + i * length, length));
    return records;
  }

  static std::string Row(int Y) { return HeadlessMachine::Row(Y); }
  static std::string Text(int X, int Y, int Count) { return HeadlessMachine::Text(X, Y, Count); }
  // The form's status line (row 23 of the screen) before the key help at its
  // right end, and the label at the cursor.
  static std::string FormStatus() { return TrimRight(Text(13, 23, 48)); }
  static std::string FormField(int Row) { return TrimRight(Text(14, Row + 1, 66)); }

  HeadlessMachine machine;
  KeySession keys{*machine};
  TempDir dir;
  ErrorCapture errors;
  FaultFileEnv files;  // no faults: it keeps a refused table from ending the test
};

// A session whose listings go to the headless machine's memory printer,
// empty at the start of each test.
class PrintingSessionTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    PrintedListings().clear();
    FixPrinter(std::nullopt);
  }
  void TearDown() override {
    FixPrinter(std::nullopt);
    PrintedListings().clear();
    AppSessionTest::TearDown();
  }
};
