// The worker pool: every task handed in runs once, on a worker or (with no
// workers) at once on the caller's thread; its future is ready when it has
// run; the pool's end waits for the tasks still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "util/WorkerPool.h"

namespace {

TEST(WorkerPool, EveryTaskRunsOnceAndItsFutureSaysSo) {
  for (const std::size_t threads : {0u, 1u, 4u}) {
    std::vector<int> ran(200, 0);
    std::vector<std::thread::id> where(ran.size());
    {
      WorkerPool pool(threads);
      EXPECT_EQ(pool.Threads(), threads);
      std::vector<std::future<void>> done;
      for (std::size_t i = 0; i < ran.size(); ++i)
        done.push_back(pool.Submit([&, i] {
          ++ran[i];
          where[i] = std::this_thread::get_id();
        }));
      for (std::size_t i = 0; i < done.size(); ++i) {
        done[i].get();
        EXPECT_EQ(ran[i], 1) << "task " << i << " with " << threads << " workers";
      }
    }
    for (const std::thread::id id : where)
      if (threads == 0) EXPECT_EQ(id, std::this_thread::get_id());
      else EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(WorkerPool, ItsEndWaitsForTheQueuedTasks) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 50; ++i)
      pool.Submit([&ran] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++ran;
      });
  }
  EXPECT_EQ(ran.load(), 50);
}

TEST(WorkerPool, AFailingTaskGivesItsFailureToItsFuture) {
  WorkerPool pool(1);
  auto failed = pool.Submit([] { throw std::runtime_error("no room"); });
  auto fine = pool.Submit([] {});
  EXPECT_THROW(failed.get(), std::runtime_error);
  EXPECT_NO_THROW(fine.get());
}

TEST(WorkerPool, SpareLeavesTheProgramsThreadItsProcessor) {
  const std::size_t spare = WorkerPool::Spare(5);
  EXPECT_GE(spare, 1u);
  EXPECT_LE(spare, 5u);
  if (std::thread::hardware_concurrency() > 1) EXPECT_LT(spare, std::thread::hardware_concurrency());
}

}  // namespace
