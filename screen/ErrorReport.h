// Error reporting: a numbered message in the "[ ERROR ]" window, acknowledged
// with any key. The report does not stop the program; the caller carries on.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

void ErrorReportStart();  // start-up: defines the error window
void ReportError(int16_t Code, const std::string& Text);
// The ErrorTable text of a code, empty when it has none.
std::string ErrorTableText(int16_t Code);
// Whether the report of Code with Text shows whole in the error window: the
// text broken between words into the rows left under the code line (and the
// code's table line), so that nothing scrolls out of view.
bool FitsErrorWindow(int16_t Code, const std::string& Text);
// The last report shown or handled, as one line ("Error 2: PEOPLE.DBF"), empty
// before the first: what the program repeats on standard error when a
// refusal ends it, after the screen is restored.
std::string LastReportedError();

// Tests (and the engines' own tools) may take the reports instead of the
// window: while a handler is set, ReportError calls it and shows nothing.
using ErrorHandler = std::function<void(int16_t Code, const std::string& Text)>;
void SetErrorHandler(ErrorHandler Handler);  // an empty handler restores the window

// While one lives, the reports are gathered in Held (their texts) instead of
// being shown or handled: for an engine's reports that its caller turns into
// a message of its own. The handler before comes back at its end.
class ErrorReportsHeld {
 public:
  ErrorReportsHeld();
  ~ErrorReportsHeld();
  ErrorReportsHeld(const ErrorReportsHeld&) = delete;
  ErrorReportsHeld& operator=(const ErrorReportsHeld&) = delete;
  std::vector<std::string> Held;

 private:
  ErrorHandler previous_;
};
