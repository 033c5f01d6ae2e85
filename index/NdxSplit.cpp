// Splitting an overflowing page and growing a new root. The split page keeps
// its upper half and its number, so the separator above it stays right; the
// lower half goes to a new page at the end of the file, whose separator is
// inserted into the parent just before the split page's entry.
//
// Pages are written in this order: the new lower half, the split page, the
// header; for a new root the header again and the root; then the parent.
#include <algorithm>
#include <cstring>

#include "index/NdxTree.h"

namespace {

// The number the next new page gets: the end of the file. In a file made
// here that is NextPage; a header that lags behind its file never makes a
// new page overwrite one that exists.
int32_t TakeNewPage(NdxIndex& X) {
  const int32_t page = std::max(NdxNextPage(X), X.FilePages);
  PutLE32(X.Header + NdxNextPageOffset, static_cast<uint32_t>(page + 1));
  return page;
}

}  // namespace

void Ndx_Split(NdxIndex& X) {
  for (;;) {
    PathLevel& L = X.Path[X.Depth];
    const int32_t newPage = TakeNewPage(X);
    const int32_t lower = L.Count / 2;
    const int32_t upper = L.Count - lower;
    const std::string separator = NdxEntryKey(X, lower - 1);

    NdxStoreCount(X, PathLevel{newPage, 1, lower, L.Branch});
    Ndx_Put(X, newPage);
    std::memmove(NdxEntry(X, 0), NdxEntry(X, lower), static_cast<std::size_t>(upper * X.EntrySize));
    L.Count = upper;
    NdxStoreCount(X, L);
    Ndx_Put(X, L.Page);
    NdxWriteHeader(X);

    --X.Depth;
    if (X.Depth == 0)
      Ndx_NewRoot(X);
    else if (!Ndx_Get(X, X.Path[X.Depth].Page))
      return;

    // The separator entry for the new page goes before the split page's.
    PathLevel& P = X.Path[X.Depth];
    const int32_t at = P.Position - 1;
    uint8_t* entry = NdxEntry(X, at);
    std::memmove(entry + X.EntrySize, entry, static_cast<std::size_t>((P.Count - at) * X.EntrySize));
    std::memset(entry, 0, static_cast<std::size_t>(X.EntrySize));
    PutLE32(entry, static_cast<uint32_t>(newPage));
    std::memcpy(entry + NdxEntryKeyOffset, separator.data(), static_cast<std::size_t>(X.KeyLength));
    ++P.Count;
    NdxStoreCount(X, P);
    if (P.Count <= X.KeysPerPage) {
      Ndx_Put(X, P.Page);
      return;
    }
  }
}

void Ndx_NewRoot(NdxIndex& X) {
  const int32_t oldRoot = X.Path[1].Page;
  PathLevel& R = X.Path[0];
  R = PathLevel{TakeNewPage(X), 1, 1, true};
  PutLE32(X.Header + NdxRootPageOffset, static_cast<uint32_t>(R.Page));
  NdxWriteHeader(X);
  // The rest of the page keeps what remains of the header image.
  NdxSetEntryCount(X.PageBuffer, 0);
  PutLE32(NdxEntry(X, 0), static_cast<uint32_t>(oldRoot));
  PutLE32(NdxEntry(X, 0) + 4, 0);
  Ndx_Put(X, R.Page);
}
