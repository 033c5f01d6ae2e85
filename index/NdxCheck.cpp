/*
 * Reads an index file through a few large windows and walks its tree depth first, noting problems
 * as lines of text and going on where it can. NdxCheckWalk opens the file and tests the header
 * sizes first, since every entry address in Checker::Walk is computed from them. The walk carries
 * the last key, the depth of the first leaf and the pages already seen from one subtree to the
 * next, and hands leaf entries to a visitor. NdxCheck supplies a visitor that stores the entries,
 * then counts how often each record came up.
 */
#include "index/NdxCheck.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "util/Bytes.h"

namespace {

constexpr int64_t WindowBytes = int64_t{1} << 18;  // of the file read at once
constexpr std::size_t Windows = 8;  // held at once: one per level of a built index, whose levels lie apart
constexpr int32_t PageBytes = 512;

struct Checker {
  int handle = -1;
  int64_t fileBytes = 0;
  // Stretches of the file: pages are read in windows, as the pages of each
  // level of a built index lie in order (the leaves first, the root last).
  struct Window {
    std::vector<uint8_t> Bytes;
    int64_t Start = 0, Held = 0;
    // Stamp of the last use, from the rising counter uses. Windows not yet filled keep 0 and so
    // are taken first.
    uint64_t Used = 0;
  };
  std::vector<Window> windows = std::vector<Window>(Windows);
  uint64_t uses = 0;
  bool readFailed = false;
  NdxCheckResult r;
  const NdxEntryVisit* visit = nullptr;
  // One flag per page of the file, sized once the header has passed. A page is entered at most
  // once, so a child pointer leading back up cannot make the walk loop.
  std::vector<bool> seen;
  int32_t leafDepth = -1;
  bool havePrevious = false;
  std::string previous;

  void Fault(const std::string& Text) { NdxCheckFault(r, Text); }
  // Page N into Into; false when it cannot be read.
  bool Page(int32_t N, uint8_t* Into) {
    // Widened before multiplying: from page 4,194,304 on, the byte offset no longer fits 32 bits.
    const int64_t at = static_cast<int64_t>(N) * PageBytes;
    Window* w = nullptr;
    // A window serves the page only when all 512 bytes lie inside it; one with Held 0 matches
    // nothing.
    for (Window& k : windows)
      if (at >= k.Start && at + PageBytes <= k.Start + k.Held) w = &k;
    if (w == nullptr) {
      w = &*std::min_element(windows.begin(), windows.end(), [](const Window& A, const Window& B) { return A.Used < B.Used; });
      w->Bytes.resize(static_cast<std::size_t>(WindowBytes));
      // Emptied before the read, so that a failed read cannot leave the old range standing over
      // overwritten bytes.
      w->Held = 0;
      // A window starts at the page asked for and runs forward up to 512 pages, less near the end
      // of the file. In a file of 1,024 bytes, page 1 starts at 512 and wants 512 bytes; a
      // fragment shorter than a page is refused below.
      const int64_t want = std::min<int64_t>(WindowBytes, fileBytes - at);
      std::size_t done = 0;
      if (want < PageBytes || TheFileEnv().Read(handle, at, w->Bytes.data(), static_cast<std::size_t>(want), done) != 0 ||
          done < static_cast<std::size_t>(PageBytes))
        return false;
      w->Start = at;
      w->Held = static_cast<int64_t>(done);
    }
    w->Used = ++uses;
    std::memcpy(Into, w->Bytes.data() + (at - w->Start), PageBytes);
    return true;
  }
  const uint8_t* Entry(const uint8_t* P, int32_t I) const { return P + 4 + I * r.EntrySize; }
  std::string Key(const uint8_t* E) const {
    return std::string(reinterpret_cast<const char*>(E) + 8, static_cast<std::size_t>(r.KeyLength));
  }
  // -1, 0, 1 as key A orders against the key at B, in the index's order.
  int Compare(const uint8_t* A, const uint8_t* B) const {
    if (r.KeyType != 0) {
      const double a = GetLEDouble(A), b = GetLEDouble(B);
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int c = std::memcmp(A, B, static_cast<std::size_t>(r.KeyLength));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  int Compare(const std::string& A, const std::string& B) const {
    return Compare(reinterpret_cast<const uint8_t*>(A.data()), reinterpret_cast<const uint8_t*>(B.data()));
  }

  // Walks the subtree of page N at Depth; Greatest receives its greatest
  // key. False when nothing below could be read. Only the pages on the way
  // from the root down are held.
  bool Walk(int32_t N, int32_t Depth, std::string& Greatest, bool Root) {
    const auto where = [N] { return "page " + std::to_string(N) + ": "; };
    // Page 0 is the header, never a tree page. This test must come before seen is indexed with N.
    if (N < 1 || N >= r.FilePages) {
      Fault(where() + "outside the file");
      return false;
    }
    if (seen[static_cast<std::size_t>(N)]) {
      Fault(where() + "reached twice");
      return false;
    }
    seen[static_cast<std::size_t>(N)] = true;
    if (Depth > 25) {
      Fault(where() + "deeper than 25 levels");
      return false;
    }
    // Each level of the recursion has its own copy, because reading the children may replace the
    // window this page came from.
    uint8_t p[PageBytes];
    if (!Page(N, p)) {
      // Inside the size the file had when the check began: cut since.
      if (!readFailed) Fault("cannot be read");
      readFailed = true;
      return false;
    }
    // Taken as signed, so stored bytes FF FF give -1 and fail the count tests below.
    const int32_t n = static_cast<int16_t>(GetLE16(p));
    if (GetLE16(p + 2) != 0) Fault(where() + "upper count bytes not zero");
    const bool leaf = GetLE32(Entry(p, 0)) == 0;
    if (leaf) {
      // A count beyond capacity ends this page, as its entries would lie outside p.
      if (n < 0 || n > r.KeysPerPage) {
        Fault(where() + "leaf count " + std::to_string(n));
        return false;
      }
      // An empty leaf is in order only as the root, which is how a new index starts.
      if (n == 0 && !Root) Fault(where() + "empty leaf below a branch");
      if (leafDepth < 0) leafDepth = Depth;
      if (Depth != leafDepth) Fault(where() + "leaf at depth " + std::to_string(Depth));
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* e = Entry(p, i);
        if (GetLE32(e) != 0) Fault(where() + "leaf entry with a child");
        // The previous key may come from an earlier leaf, so order is also checked across page
        // borders. Equal keys pass.
        if (havePrevious && Compare(reinterpret_cast<const uint8_t*>(previous.data()), e + 8) > 0)
          Fault(where() + "keys out of order");
        previous.assign(reinterpret_cast<const char*>(e) + 8, static_cast<std::size_t>(r.KeyLength));
        havePrevious = true;
        (*visit)(e + 8, static_cast<std::size_t>(r.KeyLength), static_cast<int32_t>(GetLE32(e + 4)));
      }
      if (n > 0) Greatest = Key(Entry(p, n - 1));
      return n > 0;
    }
    // A branch has one entry more than its count. With EntrySize 18 and KeysPerPage 28, a count of
    // 27 means 28 entries, or 504 of the 508 bytes.
    if (n < 0 || n > r.KeysPerPage - 1) {
      Fault(where() + "branch count " + std::to_string(n));
      return false;
    }
    bool any = false;
    for (int32_t i = 0; i <= n; ++i) {
      const uint8_t* e = Entry(p, i);
      if (GetLE32(e + 4) != 0) Fault(where() + "branch entry with a record");
      const int32_t child = static_cast<int32_t>(GetLE32(e));
      if (child == 0) {
        Fault(where() + "branch entry without a child");
        continue;
      }
      std::string g;
      if (!Walk(child, Depth + 1, g, false)) continue;
      any = true;
      // The last entry has no separator to compare. Subtrees ending in B, D and F need count 2
      // with separators B and D; F goes up as the greatest key of this page.
      if (i < n && Compare(Key(e), g) != 0)
        Fault(where() + "separator " + std::to_string(i) + " is not the greatest key below it");
      Greatest = g;
    }
    return any;
  }
};

}  // namespace

double NdxKeyValue(const std::string& Key) {
  return GetLEDouble(reinterpret_cast<const uint8_t*>(Key.data()));
}

// The length is tested before adding, so the last line is kept whole and may run past the limit.
void NdxCheckFault(NdxCheckResult& R, const std::string& Text) {
  if (R.Problems.size() < 4000) R.Problems += Text + "\n";
}

NdxCheckResult NdxCheckWalk(const std::string& Path, const NdxEntryVisit& Visit) {
  Checker c;
  NdxCheckResult& r = c.r;
  c.visit = &Visit;
  FileEnv& env = TheFileEnv();
  if (env.Open(ResolveExisting(Path), OpenKind::Existing, c.handle) != 0) {
    c.Fault("cannot be read");
    return r;
  }
  struct Closing {
    int Handle;
    ~Closing() { TheFileEnv().Close(Handle); }
  } closing{c.handle};
  if (env.Size(c.handle, c.fileBytes) != 0 || c.fileBytes < 0) {
    c.Fault("cannot be read");
    return r;
  }
  // The smallest index is the header and a root page.
  if (c.fileBytes < 2 * PageBytes) {
    c.Fault("file of " + std::to_string(c.fileBytes) + " bytes");
    return r;
  }
  uint8_t h[PageBytes] = {};
  if (!c.Page(0, h)) {
    c.Fault("cannot be read");
    return r;
  }
  if (c.fileBytes % PageBytes != 0) c.Fault("file size not a multiple of 512");
  r.FilePages = static_cast<int32_t>(std::min<int64_t>(c.fileBytes / PageBytes, INT32_MAX));
  r.RootPage = static_cast<int32_t>(GetLE32(h));
  r.NextPage = static_cast<int32_t>(GetLE32(h + 4));
  r.KeyLength = static_cast<int16_t>(GetLE16(h + 12));
  r.KeysPerPage = static_cast<int16_t>(GetLE16(h + 14));
  r.KeyType = static_cast<int16_t>(GetLE16(h + 16));
  r.EntrySize = static_cast<int16_t>(GetLE16(h + 18));
  r.Expression = std::string(reinterpret_cast<const char*>(h + 24), strnlen(reinterpret_cast<const char*>(h + 24), PageBytes - 24));
  if (r.NextPage != r.FilePages)
    c.Fault("NextPage " + std::to_string(r.NextPage) + " but " + std::to_string(r.FilePages) + " pages");
  // These bounds keep every entry of a full page inside its 512 bytes; without them the walk could
  // read past the page buffer.
  if (r.KeyLength < 1 || r.EntrySize < r.KeyLength + 8 || r.KeysPerPage < 2 ||
      r.KeysPerPage * r.EntrySize > PageBytes - 4) {
    c.Fault("header sizes");
    return r;
  }
  r.Walked = true;
  c.seen.assign(static_cast<std::size_t>(r.FilePages), false);
  std::string greatest;
  c.Walk(r.RootPage, 1, greatest, true);
  r.Depth = c.leafDepth;
  return r;
}

NdxCheckResult NdxCheck(const std::string& Path, int32_t RecordCount) {
  std::vector<NdxCheckEntry> entries;
  // The key is copied because it points into a page buffer that is gone once the walk leaves that
  // page.
  NdxCheckResult r = NdxCheckWalk(Path, [&](const uint8_t* Key, std::size_t Length, int32_t Record) {
    entries.push_back({std::string(reinterpret_cast<const char*>(Key), Length), Record});
  });
  r.Entries = std::move(entries);
  if (RecordCount >= 0) {
    // Slot 0 stays unused so that record numbers index directly. For 3 records and entries 1, 3,
    // 3, record 2 is reported with 0 times and record 3 with 2.
    std::vector<int> times(static_cast<std::size_t>(RecordCount) + 1, 0);
    for (const auto& e : r.Entries) {
      if (e.Record < 1 || e.Record > RecordCount)
        NdxCheckFault(r, NdxOutsideText(e.Record));
      else
        ++times[static_cast<std::size_t>(e.Record)];
    }
    for (int32_t i = 1; i <= RecordCount; ++i)
      if (times[static_cast<std::size_t>(i)] != 1) NdxCheckFault(r, NdxTimesText(i, times[static_cast<std::size_t>(i)]));
  }
  return r;
}

std::string NdxOutsideText(int32_t Record) { return "record " + std::to_string(Record) + " outside the table"; }

std::string NdxTimesText(int32_t Record, int64_t Times) {
  return "record " + std::to_string(Record) + " appears " + std::to_string(Times) + " times";
}
