// Placeholder until the error window lands: reports go to the handler, or to
// standard error. Replaced by the windowed implementation.
#include "screen/ErrorReport.h"

#include <cstdio>

namespace {
ErrorHandler handler_;
}

void ErrorReportStart() {}

void SetErrorHandler(ErrorHandler Handler) { handler_ = std::move(Handler); }

std::string ErrorTableText(int16_t) { return {}; }

void ReportError(int16_t Code, const std::string& Text) {
  if (handler_) {
    handler_(Code, Text);
    return;
  }
  std::fprintf(stderr, "Error %d %s\n", Code, Text.c_str());
}
