// A file environment for recovery tests: it counts the operations that change
// files (create, write, truncate, rename, remove) and can make the k-th one
// fail with an error code, or "crash" there: that operation and every later
// change are silently dropped, as if the program had died at that moment
// (reads still see the files as they are on disk), or raise a signal there.
// EndProgram is recorded
// instead of ending the test.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "files/PlatformFile.h"

class FaultFileEnv : public FileEnv {
 public:
  enum class Fault { None, Fail, Crash, Signal };

  FaultFileEnv();  // installs itself
  ~FaultFileEnv() override;

  void FailAt(int K, int Code = DosError::WriteFault) { fault_ = Fault::Fail, at_ = K, code_ = Code; }
  void CrashAt(int K) { fault_ = Fault::Crash, at_ = K; }
  // The signal raised in this process just before the k-th change, which
  // then goes on as usual: a signal at a point the test chooses.
  void SignalAt(int K, int Signal) { fault_ = Fault::Signal, at_ = K, code_ = Signal; }

  int Mutations = 0;         // changes attempted so far
  int Reads = 0;             // read transfers
  bool Crashed = false;      // the crash point has been reached
  std::vector<int> Endings;  // codes given to EndProgram
  std::vector<std::string> Log;  // one line per change: "write path@offset+count", ...

  int Open(const std::string& Path, OpenKind Kind, int& Handle) override;
  int Read(int Handle, int64_t Offset, void* Destination, std::size_t Count, std::size_t& Done) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++Reads;
    }
    return FileEnv::Read(Handle, Offset, Destination, Count, Done);
  }
  int Write(int Handle, int64_t Offset, const void* Source, std::size_t Count, std::size_t& Done) override;
  int Truncate(int Handle, int64_t Length) override;
  int Rename(const std::string& From, const std::string& To) override;
  int Remove(const std::string& Path) override;
  int Close(int Handle) override;
  void EndProgram(int Code) override { Endings.push_back(Code); }

 private:
  enum class Step { Do, Drop, Fail };
  Step Next(const std::string& What);
  Fault fault_ = Fault::None;
  int at_ = 0;
  int code_ = 0;
  std::vector<std::string> paths_;  // by handle, for the log
  // The index build's workers read and write its work files beside the
  // program's thread: the counts and the log are kept under this lock.
  std::mutex lock_;
};

// The changes to the files Run makes, counted in an environment of its own.
int CountChanges(const std::function<void()>& Run);
// For each of Changes changes in turn: Make, then Run with a crash at that
// change, then After(K, true); then the same with a failure of change K
// (reported; the program goes on), After(K, false).
void InterruptEachChange(int Changes, const std::function<void()>& Make, const std::function<void()>& Run,
                         const std::function<void(int K, bool Crashed)>& After);
