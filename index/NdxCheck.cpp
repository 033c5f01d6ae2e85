#include "index/NdxCheck.h"

#include <cstring>

#include "files/PlatformFile.h"
#include "util/Bytes.h"

namespace {

struct Checker {
  std::vector<uint8_t> bytes;
  NdxCheckResult r;
  std::vector<bool> seen;
  int32_t leafDepth = -1;
  bool havePrevious = false;
  std::string previous;

  void Fault(const std::string& Text) {
    if (r.Problems.size() < 4000) r.Problems += Text + "\n";
  }
  const uint8_t* Page(int32_t N) { return bytes.data() + static_cast<std::size_t>(N) * 512; }
  const uint8_t* Entry(int32_t N, int32_t I) { return Page(N) + 4 + I * r.EntrySize; }
  std::string Key(const uint8_t* E) {
    return std::string(reinterpret_cast<const char*>(E) + 8, static_cast<std::size_t>(r.KeyLength));
  }
  // -1, 0, 1 in the index's order.
  int Compare(const std::string& A, const std::string& B) {
    if (r.KeyType != 0) {
      const double a = NdxKeyValue(A), b = NdxKeyValue(B);
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int c = std::memcmp(A.data(), B.data(), A.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }

  // Walks the subtree of page N at Depth; Greatest receives its greatest
  // key. False when nothing below could be read.
  bool Walk(int32_t N, int32_t Depth, std::string& Greatest, bool Root) {
    const std::string where = "page " + std::to_string(N) + ": ";
    if (N < 1 || N >= r.FilePages) {
      Fault(where + "outside the file");
      return false;
    }
    if (seen[static_cast<std::size_t>(N)]) {
      Fault(where + "reached twice");
      return false;
    }
    seen[static_cast<std::size_t>(N)] = true;
    if (Depth > 25) {
      Fault(where + "deeper than 25 levels");
      return false;
    }
    const uint8_t* p = Page(N);
    const int32_t n = static_cast<int16_t>(GetLE16(p));
    if (GetLE16(p + 2) != 0) Fault(where + "upper count bytes not zero");
    const bool leaf = GetLE32(Entry(N, 0)) == 0;
    if (leaf) {
      if (n < 0 || n > r.KeysPerPage) {
        Fault(where + "leaf count " + std::to_string(n));
        return false;
      }
      if (n == 0 && !Root) Fault(where + "empty leaf below a branch");
      if (leafDepth < 0) leafDepth = Depth;
      if (Depth != leafDepth) Fault(where + "leaf at depth " + std::to_string(Depth));
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* e = Entry(N, i);
        if (GetLE32(e) != 0) Fault(where + "leaf entry with a child");
        const std::string k = Key(e);
        if (havePrevious && Compare(previous, k) > 0) Fault(where + "keys out of order");
        previous = k;
        havePrevious = true;
        r.Entries.push_back({k, static_cast<int32_t>(GetLE32(e + 4))});
      }
      if (n > 0) Greatest = Key(Entry(N, n - 1));
      return n > 0;
    }
    if (n < 0 || n > r.KeysPerPage - 1) {
      Fault(where + "branch count " + std::to_string(n));
      return false;
    }
    bool any = false;
    for (int32_t i = 0; i <= n; ++i) {
      const uint8_t* e = Entry(N, i);
      if (GetLE32(e + 4) != 0) Fault(where + "branch entry with a record");
      const int32_t child = static_cast<int32_t>(GetLE32(e));
      if (child == 0) {
        Fault(where + "branch entry without a child");
        continue;
      }
      std::string g;
      if (!Walk(child, Depth + 1, g, false)) continue;
      any = true;
      if (i < n && Compare(Key(e), g) != 0)
        Fault(where + "separator " + std::to_string(i) + " is not the greatest key below it");
      Greatest = g;
    }
    return any;
  }
};

// The whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& Path, std::vector<uint8_t>& Bytes) {
  FileEnv& env = TheFileEnv();
  int handle = -1;
  if (env.Open(Path, OpenKind::Existing, handle) != 0) return false;
  int64_t size = 0;
  bool ok = env.Size(handle, size) == 0 && size >= 0;
  if (ok) {
    Bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    ok = env.Read(handle, 0, Bytes.data(), Bytes.size(), done) == 0 && done == Bytes.size();
  }
  env.Close(handle);
  return ok;
}

}  // namespace

double NdxKeyValue(const std::string& Key) {
  return GetLEDouble(reinterpret_cast<const uint8_t*>(Key.data()));
}

NdxCheckResult NdxCheck(const std::string& Path, int32_t RecordCount) {
  Checker c;
  NdxCheckResult& r = c.r;
  if (!ReadWhole(ResolveExisting(Path), c.bytes)) {
    c.Fault("cannot be read");
    return r;
  }
  if (c.bytes.size() < 1024) {
    c.Fault("file of " + std::to_string(c.bytes.size()) + " bytes");
    return r;
  }
  if (c.bytes.size() % 512 != 0) c.Fault("file size not a multiple of 512");
  const uint8_t* h = c.bytes.data();
  r.FilePages = static_cast<int32_t>(c.bytes.size() / 512);
  r.RootPage = static_cast<int32_t>(GetLE32(h));
  r.NextPage = static_cast<int32_t>(GetLE32(h + 4));
  r.KeyLength = static_cast<int16_t>(GetLE16(h + 12));
  r.KeysPerPage = static_cast<int16_t>(GetLE16(h + 14));
  r.KeyType = static_cast<int16_t>(GetLE16(h + 16));
  r.EntrySize = static_cast<int16_t>(GetLE16(h + 18));
  r.Expression = std::string(reinterpret_cast<const char*>(h + 24));
  if (r.NextPage != r.FilePages)
    c.Fault("NextPage " + std::to_string(r.NextPage) + " but " + std::to_string(r.FilePages) + " pages");
  if (r.KeyLength < 1 || r.EntrySize < r.KeyLength + 8 || r.KeysPerPage < 2 ||
      r.KeysPerPage * r.EntrySize > 508) {
    c.Fault("header sizes");
    return r;
  }
  c.seen.assign(static_cast<std::size_t>(r.FilePages), false);
  std::string greatest;
  c.Walk(r.RootPage, 1, greatest, true);
  r.Depth = c.leafDepth;
  if (RecordCount >= 0) {
    std::vector<int> times(static_cast<std::size_t>(RecordCount) + 1, 0);
    for (const auto& e : r.Entries) {
      if (e.Record < 1 || e.Record > RecordCount)
        c.Fault("record " + std::to_string(e.Record) + " outside the table");
      else
        ++times[static_cast<std::size_t>(e.Record)];
    }
    for (int32_t i = 1; i <= RecordCount; ++i)
      if (times[static_cast<std::size_t>(i)] != 1)
        c.Fault("record " + std::to_string(i) + " appears " + std::to_string(times[static_cast<std::size_t>(i)]) + " times");
  }
  return r;
}
