// Common ground of the table engine tests: a temporary directory, the
// headless machine (its date is the header's date), the error reports taken,
// and an environment that records EndProgram instead of ending the test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "support/DbfFixture.h"
#include "support/ErrorCapture.h"
#include "support/FaultFileEnv.h"
#include "support/TempDir.h"
#include "table/dBaseFile.h"

class TableTestBase : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessMachine machine;
  ErrorCapture errors;
  FaultFileEnv env;

  // The table's path without extension.
  std::string Base(const std::string& Name = "people") const { return dir.Path(Name); }
  // The people table: NAME C10, AGE N5.1, BORN D8, OK L1; records as given.
  DbfFixture People() const;
  std::unique_ptr<dBaseFile> Open(const std::string& Name = "people");
  // Every entry of the test's directory (or of its folder Sub), sorted.
  std::vector<std::string> Entries(const std::string& Sub = "") const;
};
