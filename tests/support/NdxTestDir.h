// A temporary directory for index tests, removed with everything in it, and
// small helpers for reading and patching file bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class NdxTestDir {
 public:
  NdxTestDir();
  ~NdxTestDir();
  NdxTestDir(const NdxTestDir&) = delete;
  NdxTestDir& operator=(const NdxTestDir&) = delete;
  // Path of Name inside the directory.
  std::string operator/(const std::string& Name) const { return Path + "/" + Name; }
  std::string Path;
};

std::vector<uint8_t> NdxReadBytes(const std::string& Path);
void NdxWriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);

// Collects the error reports made while it lives (no window is shown).
struct NdxReport {
  int16_t Code;
  std::string Text;
};
class NdxReports {
 public:
  NdxReports();
  ~NdxReports();
  NdxReports(const NdxReports&) = delete;
  NdxReports& operator=(const NdxReports&) = delete;
  std::vector<NdxReport> List;
  // The codes reported, in order.
  std::vector<int16_t> Codes() const;
};
