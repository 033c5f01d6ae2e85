/*
 * Runs submitted tasks on a fixed set of threads that take them from one queue, oldest first. The
 * queue and closing_ are guarded by lock_; results and exceptions reach the submitter through the
 * future.
 */
#include "util/WorkerPool.h"

#include <pthread.h>

#include <algorithm>

WorkerPool::WorkerPool(std::size_t Threads) {
  threads_.reserve(Threads);
  for (std::size_t i = 0; i < Threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, or a worker about to sleep could miss the wake-up and never be joined.
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::future<void> WorkerPool::Submit(std::function<void()> Task) {
  std::packaged_task<void()> task(std::move(Task));
  std::future<void> done = task.get_future();
  if (threads_.empty()) {
    task();
    return done;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return done;
}

void WorkerPool::Work() {
  pthread_setname_np(pthread_self(), "rovana-worker");  // as top and the debugger show it
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return closing_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // closing, and nothing left to run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs outside the lock, so other workers can fetch tasks meanwhile.
    task();
  }
}

std::size_t WorkerPool::Spare(std::size_t Most) {
  // May be 0 when the count is unknown, which then gives one worker.
  const std::size_t processors = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, std::max<std::size_t>(Most, 1));
}
