// What the MDX engine tests share: key makers, the tag walked through the
// program's interface, and the file written from the tests' own writer.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "index/MdxFile.h"
#include "index/MdxTag.h"
#include "support/MdxImage.h"
#include "support/TempDir.h"

namespace mdxtest {

constexpr int32_t Next = -1, Prev = -2, Top = -3, Bottom = -4;

inline std::string Padded(std::string S, std::size_t N) {
  S.resize(N, ' ');
  return S;
}

// A number's text with two decimals from a count of hundredths.
inline std::string Cents(long C) {
  char t[48];
  std::snprintf(t, sizeof t, "%s%ld.%02ld", C < 0 ? "-" : "", (C < 0 ? -C : C) / 100, (C < 0 ? -C : C) % 100);
  return t;
}

inline MdxKeys Forward(TableIndex& X) {
  MdxKeys out;
  for (int32_t r = X.Skip(Top); !X.AtBoundary; r = X.Skip(Next)) {
    std::string k;
    X.CurrentEntryKey(k);
    out.emplace_back(k, r);
  }
  return out;
}

inline MdxKeys Backward(TableIndex& X) {
  MdxKeys out;
  for (int32_t r = X.Skip(Bottom); !X.AtBoundary; r = X.Skip(Prev)) {
    std::string k;
    X.CurrentEntryKey(k);
    out.emplace_back(k, r);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

inline void WriteImage(const std::string& Path, const std::vector<MdxImageTag>& Tags) {
  const std::vector<uint8_t> b = MdxImage(Tags);
  WriteFileBytes(Path, std::string(b.begin(), b.end()));
}

inline std::vector<std::string> PageFaults(MdxFile& F) {
  std::vector<std::string> faults;
  F.CheckPages(faults);
  return faults;
}

}  // namespace mdxtest
