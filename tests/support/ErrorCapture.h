// Takes the error reports instead of the error window while it lives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CapturedError {
  int16_t Code;
  std::string Text;
};

class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  std::vector<CapturedError> Errors;
  bool Has(int16_t Code) const;
  std::string Describe() const;  // every report, one per line, for failure messages
  void Clear() { Errors.clear(); }
};
