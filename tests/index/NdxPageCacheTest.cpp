// The index page cache: a bounded set of pages outside a build (the pages
// not visited lately make room), every page held during a build and then
// written once each, in page order.
#include <gtest/gtest.h>

#include "index/NdxPageCache.h"
#include "support/TableTestBase.h"

namespace {

class NdxPageCacheTest : public TableTestBase {
 protected:
  static std::vector<uint8_t> Page(int N) { return std::vector<uint8_t>(512, static_cast<uint8_t>(N)); }
  NdxPageCache cache;
};

TEST_F(NdxPageCacheTest, OutsideABuildAtMostLimitPagesAreHeld) {
  const int limit = static_cast<int>(NdxPageCache::Limit);
  for (int p = 0; p < limit; ++p) cache.Store(p, Page(p).data(), false);
  for (int p = limit; p < limit + 100; ++p) {
    cache.Store(p, Page(p).data(), false);
    ASSERT_NE(cache.Find(7), nullptr);  // visited all along: never the one to go
  }
  int held = 0;
  for (int p = 0; p < limit + 100; ++p) held += cache.Find(p) != nullptr;
  EXPECT_EQ(held, limit);
  ASSERT_NE(cache.Find(7), nullptr);
  EXPECT_EQ(cache.Find(7)[0], 7);
  ASSERT_NE(cache.Find(limit + 99), nullptr);
  cache.Store(7, Page(70).data(), false);  // a rewrite refreshes the copy
  EXPECT_EQ(cache.Find(7)[511], 70);
  cache.Forget(7);
  EXPECT_EQ(cache.Find(7), nullptr);
}

TEST_F(NdxPageCacheTest, ABuildHoldsEveryPageAndFlushWritesEachOnce) {
  BufferedFile f;
  FileAssign(f, dir.Path("x.NDX"), 16384);
  FileRewrite(f, 1);
  const std::string first(1024, 'F');
  FileWrite(f, 0, first.data(), 1024);  // pages 0 and 1 as a new file has them
  cache.Defer();
  const int pages = static_cast<int>(NdxPageCache::Limit) + 500;
  for (int p = pages - 1; p >= 1; --p) cache.Store(p, Page(p).data(), true);
  cache.Store(3, Page(33).data(), true);  // written twice: the last bytes count
  const int writes = env.Mutations;
  ASSERT_TRUE(cache.Flush(f));
  EXPECT_FALSE(cache.Deferred());
  // Gathered by the megabyte, each sent in transfers of up to 64 KB.
  EXPECT_LE(env.Mutations - writes, (pages * 512 / (1 << 20) + 1) * 17);
  FileClose(f);
  const std::string bytes = ReadFileBytes(dir.Path("x.NDX"));
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(pages) * 512);
  EXPECT_EQ(bytes.substr(0, 512), first.substr(0, 512));
  EXPECT_EQ(static_cast<uint8_t>(bytes[512]), 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[3 * 512]), 33);
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), static_cast<uint8_t>(pages - 1));
}

}  // namespace
