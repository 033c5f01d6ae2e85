// The table type of the batch operations: the table object with its progress
// shown as one line on standard error when that is a terminal, and the
// engines' error reports gathered there.
#pragma once
#include <cstdint>
#include <string>

#include "app/ProgressPace.h"
#include "table/dBaseFile.h"

// The engines' reports while a batch operation runs. Each is written to
// standard error ("rovana: Error 601 ...: text"), or handed to the Sink
// instead; error 501 (a key that is not a number, indexed as 0) is a
// warning, every other code a failure.
class BatchReports {
 public:
  using Sink = void (*)(int16_t Code, const std::string& Line);
  explicit BatchReports(Sink To = nullptr);
  ~BatchReports();
  BatchReports(const BatchReports&) = delete;
  BatchReports& operator=(const BatchReports&) = delete;
  int Failures() const { return failures_; }
  int Reports() const { return reports_; }

 private:
  Sink sink_;
  int failures_ = 0;
  int reports_ = 0;
};

// The kinds of run a progress start (code -1) names besides the engines'
// pack (2) and index build: those of the data verbs.
constexpr int32_t ExportProgressKind = 3;
constexpr int32_t ImportProgressKind = 4;
constexpr int32_t CountProgressKind = 6;  // 5 is the replace's (table/TableReplace.h)

class BatchTable : public dBaseFile {
 public:
  explicit BatchTable(const std::string& Name, const std::string& Extension = ".DBF");
  void ReportProgress(int32_t Code, int32_t Value, int32_t Total) override;

 private:
  void ShowLine(const std::string& Text);
  bool terminal_ = false;
  std::string kind_;
  int32_t total_ = 0;
  ProgressPace pace_;
};
