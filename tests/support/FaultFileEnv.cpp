/*
 * Passes file calls on to FileEnv while deciding, for each changing call, whether it runs, fails
 * or is silently swallowed. Create, write, truncate, rename and remove all ask Next, which counts
 * and logs the call and compares the count with the chosen point. Existing-file opens and closes
 * go straight through. CountChanges measures how many changes a run makes, and InterruptEachChange
 * repeats the run with a crash and then a failure at each of them.
 */
#include "support/FaultFileEnv.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

FaultFileEnv::FaultFileEnv() { InstallFileEnv(this); }
FaultFileEnv::~FaultFileEnv() { InstallFileEnv(nullptr); }

// Counts from 1, so the default at_ of 0 never matches. A failure hits one change only, while a
// crash sets Crashed, which is tested before the count so that later changes are dropped too.
FaultFileEnv::Step FaultFileEnv::Next(const std::string& What) {
  std::lock_guard<std::mutex> hold(lock_);
  ++Mutations;
  Log.push_back(What);
  if (Crashed) return Step::Drop;
  if (Mutations != at_) return Step::Do;
  if (fault_ == Fault::Crash) {
    Crashed = true;
    return Step::Drop;
  }
  if (fault_ == Fault::Signal) {
    std::raise(code_);
    return Step::Do;
  }
  return fault_ == Fault::Fail ? Step::Fail : Step::Do;
}

int FaultFileEnv::Open(const std::string& Path, OpenKind Kind, int& Handle) {
  int code = 0;
  if (Kind == OpenKind::Existing) {
    code = FileEnv::Open(Path, Kind, Handle);
  } else {
    switch (Next("create " + Path)) {
      case Step::Do: code = FileEnv::Open(Path, Kind, Handle); break;
      case Step::Fail: Handle = -1; return code_;
      case Step::Drop:
        // The dead program's file goes nowhere.
        Handle = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        break;
    }
  }
  if (code == 0 && Handle >= 0) {
    std::lock_guard<std::mutex> hold(lock_);
    // The handle is the index; a reused handle number overwrites the earlier path.
    if (paths_.size() <= static_cast<std::size_t>(Handle)) paths_.resize(static_cast<std::size_t>(Handle) + 1);
    paths_[static_cast<std::size_t>(Handle)] = Path;
  }
  return code;
}

int FaultFileEnv::Write(int Handle, int64_t Offset, const void* Source, std::size_t Count, std::size_t& Done) {
  std::string path = "?";
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (static_cast<std::size_t>(Handle) < paths_.size()) path = paths_[static_cast<std::size_t>(Handle)];
  }
  switch (Next("write " + path + "@" + std::to_string(Offset) + "+" + std::to_string(Count))) {
    case Step::Do: return FileEnv::Write(Handle, Offset, Source, Count, Done);
    // Reports the full count, so the caller sees no short write.
    case Step::Drop: Done = Count; return 0;
    case Step::Fail: Done = 0; return code_;
  }
  return 0;
}

int FaultFileEnv::Truncate(int Handle, int64_t Length) {
  switch (Next("truncate " + std::to_string(Length))) {
    case Step::Do: return FileEnv::Truncate(Handle, Length);
    case Step::Drop: return 0;
    case Step::Fail: return code_;
  }
  return 0;
}

int FaultFileEnv::Rename(const std::string& From, const std::string& To) {
  switch (Next("rename " + From + " " + To)) {
    case Step::Do: return FileEnv::Rename(From, To);
    case Step::Drop: return 0;
    case Step::Fail: return code_;
  }
  return 0;
}

int FaultFileEnv::Remove(const std::string& Path) {
  switch (Next("remove " + Path)) {
    case Step::Do: return FileEnv::Remove(Path);
    case Step::Drop: return 0;
    case Step::Fail: return code_;
  }
  return 0;
}

int FaultFileEnv::Close(int Handle) { return FileEnv::Close(Handle); }

int CountChanges(const std::function<void()>& Run) {
  FaultFileEnv counting;
  Run();
  return counting.Mutations;
}

void InterruptEachChange(int Changes, const std::function<void()>& Make, const std::function<void()>& Run,
                         const std::function<void(int K, bool Crashed)>& After) {
  // With Changes 3, k 1 to 3 crash at changes 1 to 3, and k 4 to 6 fail at changes 1 to 3.
  for (int k = 1; k <= 2 * Changes; ++k) {
    const bool crash = k <= Changes;
    Make();
    {
      // The inner block removes the faulty environment before After runs, so After's own file work
      // is neither dropped nor failed.
      FaultFileEnv faulty;
      if (crash) faulty.CrashAt(k);
      else faulty.FailAt(k - Changes);
      Run();
    }
    After(crash ? k : k - Changes, crash);
  }
}
