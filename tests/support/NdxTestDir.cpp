/*
 * Gives index tests a directory of their own, reads and writes of whole files, and a list of error
 * reports. NdxTestDir ties the directory to its lifetime, and NdxReports does the same with the
 * error handler.
 */
#include "NdxTestDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

NdxTestDir::NdxTestDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rovana-ndx-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  Path = pattern;
}

NdxTestDir::~NdxTestDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(Path, ignored);
}

std::vector<uint8_t> NdxReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // The stream was opened at its end, so tellg gives the file's size.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void NdxWriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

#include "screen/ErrorReport.h"

NdxReports::NdxReports() {
  SetErrorHandler([this](int16_t Code, const std::string& Text) { List.push_back({Code, Text}); });
}
NdxReports::~NdxReports() { SetErrorHandler({}); }

std::vector<int16_t> NdxReports::Codes() const {
  std::vector<int16_t> codes;
  for (const auto& r : List) codes.push_back(r.Code);
  return codes;
}
