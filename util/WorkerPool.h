// A few threads that run pieces of pure computation handed to them (the
// index build's sorts), so that the program's own thread can go on reading
// records meanwhile. A task touches only the memory it is given: no file,
// screen or error report, which stay on the program's thread.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // Threads workers; with none, each task runs at once on the caller's thread.
  explicit WorkerPool(std::size_t Threads);
  // Waits for the tasks handed in to end.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Task to run; its future is ready when it has run.
  std::future<void> Submit(std::function<void()> Task);
  std::size_t Threads() const { return threads_.size(); }

  // The workers the machine gives a computation beside the program's thread:
  // one fewer than its processors, at least one, at most Most.
  static std::size_t Spare(std::size_t Most);

 private:
  void Work();

  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> tasks_;
  bool closing_ = false;
};
