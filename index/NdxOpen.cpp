// Opening and closing an index file. The header is taken as it stands, but
// checked first: its numbers decide every later buffer access.
#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/NdxTree.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ExpressionReadLength = NdxExpressionRoom;


// Empty when the header's values can be used; otherwise what is wrong.
std::string HeaderFault(const NdxIndex& X) {
  if (X.FilePages < 2) return "shorter than a header and a root page";
  if (X.KeyLength < 1) return "key length " + std::to_string(X.KeyLength);
  if (X.KeyType != 0 && X.KeyLength != 8)
    return "numeric key length " + std::to_string(X.KeyLength);
  if (X.EntrySize < X.KeyLength + NdxEntryKeyOffset)
    return "entry size " + std::to_string(X.EntrySize) + " for key length " +
           std::to_string(X.KeyLength);
  // Splitting needs room for two keys; all of them must fit the page.
  if (X.KeysPerPage < 2 || X.KeysPerPage * X.EntrySize > NdxPageRoom)
    return std::to_string(X.KeysPerPage) + " keys per page of " + std::to_string(X.EntrySize) +
           "-byte entries";
  const int32_t root = NdxRootPage(X);
  if (root < 1 || root >= X.FilePages)
    return "root page " + std::to_string(root) + " outside the file's " +
           std::to_string(X.FilePages) + " pages";
  const int32_t next = NdxNextPage(X);
  if (next < 2 || next == INT32_MAX) return "next page " + std::to_string(next);
  // New pages are numbered from NextPage: one beyond the file would make the
  // first split write far past its end.
  if (next > X.FilePages)
    return "next page " + std::to_string(next) + " beyond the file's " + std::to_string(X.FilePages) + " pages";
  return {};
}

}  // namespace

bool Ndx_Open(NdxIndex& X, const std::string& FileName) {
  X.NdxFileName = FileName + ".NDX";
  if (!FileExists(X.NdxFile, X.NdxFileName)) {
    // Something stands there that cannot be opened (a folder, a pipe, a file
    // we may not read): the open says what.
    if (TheFileEnv().Exists(X.NdxFile.Path)) NdxOpenFile(X, false);
    else ReportError(2, X.NdxFileName);
    return false;
  }
  if (!NdxOpenFile(X, false)) return false;
  X.FilePages = static_cast<int32_t>(std::min<int64_t>(FileSizeGet(X.NdxFile) / NdxPageSize, INT32_MAX));
  if (X.FilePages > 0) Ndx_Get(X, 0);
  std::memcpy(X.Header, X.PageBuffer, NdxPageSize);
  X.KeyLength = GetLE16S(X.Header + NdxKeyLengthOffset);
  X.KeysPerPage = GetLE16S(X.Header + NdxKeysPerPageOffset);
  X.KeyType = GetLE16S(X.Header + NdxKeyTypeOffset);
  X.EntrySize = GetLE16S(X.Header + NdxEntrySizeOffset);

  NdxStartFresh(X);
  X.KeyExpression = TrimLeft(TrimRight(
      CharsToText(reinterpret_cast<const char*>(X.Header + NdxExpressionOffset), ExpressionReadLength)));

  const std::string fault = HeaderFault(X);
  if (!fault.empty()) {
    NdxDamaged(X, fault);
    FileClose(X.NdxFile);
    return false;
  }
  return true;
}

void Ndx_Close(NdxIndex& X) {
  if (X.Cache.Deferred() && X.NdxFile.IsOpen() && !X.Cache.Flush(X.NdxFile)) ReportError(101, "Ndx_Put");
  X.Cache.Clear();
  if (X.NdxFile.IsOpen()) FileClose(X.NdxFile);
  X.Depth = 0;
  X.CurrentRecord = 0;
  X.CurrentEntry = nullptr;
}
