/*
 * Collects error reports in a list instead of showing them, by holding the error handler from
 * construction to destruction; tests then search the list by code or print it.
 */
#include "support/ErrorCapture.h"

#include "screen/ErrorReport.h"

ErrorCapture::ErrorCapture() {
  SetErrorHandler([this](int16_t Code, const std::string& Text) { Errors.push_back({Code, Text}); });
}

ErrorCapture::~ErrorCapture() { SetErrorHandler({}); }

bool ErrorCapture::Has(int16_t Code) const {
  for (const auto& e : Errors)
    if (e.Code == Code) return true;
  return false;
}

std::string ErrorCapture::Describe() const {
  std::string all;
  for (const auto& e : Errors) all += "Error " + std::to_string(e.Code) + " " + e.Text + "\n";
  return all;
}
