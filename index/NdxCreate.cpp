// A new index file: the header and one empty leaf as the root (1024 bytes).
#include <cstring>

#include "index/NdxTree.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t ExpressionCapacity = 127;  // of KeyExpression; the header holds 255
}

bool NdxShape(NdxIndex& X, const std::string& Expression, int16_t KeyLength, char KeyType) {
  const bool numeric = NdxNumericKeyType(KeyType);
  // Set before the range test, so the length given for a numeric or date key does not matter.
  if (numeric) KeyLength = 8;
  if (KeyLength < 1 || KeyLength > NdxMaxKeyLength) {
    ReportError(601, Expression);
    return false;
  }
  X.KeyLength = KeyLength;
  X.KeyType = numeric ? 1 : 0;
  X.EntrySize = static_cast<int16_t>(KeyLength + NdxEntryKeyOffset);
  // Rounded down to whole entries: a 10-byte key gives entries of 18 bytes and 28 per page, a
  // numeric key 16 and 31, the longest key 108 and 4.
  X.KeysPerPage = static_cast<int16_t>(NdxPageRoom / X.EntrySize);
  std::memset(X.Header, 0, NdxPageSize);
  // The root is page 1 and the next new page 2, matching the two pages Ndx_Create writes.
  PutLE32(X.Header + NdxRootPageOffset, 1);
  PutLE32(X.Header + NdxNextPageOffset, 2);
  PutLE16(X.Header + NdxKeyLengthOffset, static_cast<uint16_t>(X.KeyLength));
  PutLE16(X.Header + NdxKeysPerPageOffset, static_cast<uint16_t>(X.KeysPerPage));
  PutLE16(X.Header + NdxKeyTypeOffset, static_cast<uint16_t>(X.KeyType));
  PutLE16(X.Header + NdxEntrySizeOffset, static_cast<uint16_t>(X.EntrySize));
  // The text as given, NUL-terminated: 255 characters and the NUL still fit.
  const std::string text = Capped(Expression);
  // No NUL is copied; the cleared header supplies it.
  std::memcpy(X.Header + NdxExpressionOffset, text.data(), text.size());
  X.KeyExpression = Capped(TrimLeft(TrimRight(text)), ExpressionCapacity);
  return true;
}

bool Ndx_Create(NdxIndex& X, const std::string& FileName, const std::string& Expression,
                int16_t KeyLength, char KeyType) {
  // The shape comes first, so a refused key length leaves the disk untouched.
  if (!NdxShape(X, Expression, KeyLength, KeyType)) return false;
  X.NdxFileName = FileName + ".NDX";
  if (!NdxOpenFile(X, true)) return false;

  X.FilePages = 0;
  NdxWriteHeader(X);
  // An all-zero page reads as a leaf with no keys, so nothing more is needed for an empty root.
  std::memset(X.PageBuffer, 0, sizeof X.PageBuffer);
  Ndx_Put(X, 1);

  NdxStartFresh(X);
  return true;
}
