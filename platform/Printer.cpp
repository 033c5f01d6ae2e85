/*
 * Sends listings to a file, a shell command or a string in memory. PrinterStart settles the
 * target, or ThePrinter does at first use, and a PrintJob then takes a listing through Open, Write
 * and Close. File and command jobs share one path: bytes gather in a buffer and Flush writes them
 * to one descriptor, the file or the pipe. A recorded failure stops further writing. From a
 * successful Open until Close such a job keeps SIGPIPE ignored for the whole process, with the
 * former action in one shared variable, so these jobs must not overlap.
 */
#include "platform/Printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Headless.h"

extern char** environ;

namespace {

constexpr std::size_t JobBufferSize = 64 * 1024;
constexpr int16_t WriteFault = 101;
constexpr int16_t DeviceWriteFault = 160;
constexpr std::size_t ErrorLineCapacity = 120;

PrinterTarget printer_;
bool started_ = false;
std::optional<PrinterTarget> fixed_;

// Also true while no backend is installed, since TheBackend then answers with the headless one.
// PrinterStart must therefore run after the terminal backend is installed, or an unfixed printer
// becomes the one in memory.
bool OnHeadlessMachine() { return dynamic_cast<HeadlessBackend*>(&TheBackend()) != nullptr; }

bool IsExecutable(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

// True when a program of that name is in one of the PATH's directories (an
// empty entry is the current directory).
bool OnPath(const char* SearchPath, const std::string& Program) {
  if (SearchPath == nullptr) return false;
  const std::string path = SearchPath;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = path.find(':', from);
    std::string dir = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (dir.empty()) dir = ".";
    if (IsExecutable(dir + "/" + Program)) return true;
    // Tested only after the directory was tried, so the last entry, which has no colon behind it,
    // is searched too.
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

// The DOS code of a file that cannot be opened for the listing.
int16_t OpenFault(int Errno) {
  switch (Errno) {
    case ENOENT: case ENOTDIR: case ENAMETOOLONG: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ELOOP: case ETXTBSY: return 5;
    case EROFS: return 150;
    default: return 162;
  }
}

// The first line the command wrote to its error output, if any.
std::string FirstLine(int Fd) {
  char text[ErrorLineCapacity + 1] = {};
  // The command's error output shares this descriptor's file offset, which its writing has moved
  // to the end; pread reads from 0 regardless. A line longer than the capacity is cut.
  const ssize_t got = ::pread(Fd, text, ErrorLineCapacity, 0);
  if (got <= 0) return {};
  std::string line(text, static_cast<std::size_t>(got));
  const std::size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}

// A scratch file, already unlinked, for the command's error output.
int ScratchFile() {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return -1;
  // fclose closes the stream's own descriptor, so a duplicate has to outlive it. The file's space
  // is freed when the last descriptor on it closes.
  const int fd = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0);
  std::fclose(f);
  return fd;
}

// While a job is open a reader that stops early gives EPIPE instead of
// ending the program.
struct sigaction savedPipe_ {};
void IgnoreBrokenPipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &savedPipe_);
}
void RestoreBrokenPipe() { ::sigaction(SIGPIPE, &savedPipe_, nullptr); }

}  // namespace

std::string PrinterTarget::Where() const {
  switch (What) {
    case Kind::Command: return "|" + Name;
    case Kind::Memory: return "memory";
    default: return Name;
  }
}

PrinterTarget PrinterFromSetting(const char* Setting, const char* SearchPath) {
  if (Setting != nullptr && *Setting != '\0') {
    // "|lp -n 2" gives the command "lp -n 2". A lone "|" gives an empty command, which Open
    // refuses.
    if (Setting[0] == '|') return {PrinterTarget::Kind::Command, Setting + 1};
    return {PrinterTarget::Kind::File, Setting};
  }
  if (OnPath(SearchPath, "lp")) return {PrinterTarget::Kind::Command, "lp"};
  return {PrinterTarget::Kind::File, "rovana.lst"};
}

void PrinterStart() {
  if (fixed_) {
    printer_ = *fixed_;
  } else if (OnHeadlessMachine()) {
    printer_ = {PrinterTarget::Kind::Memory, ""};
  } else {
    printer_ = PrinterFromSetting(std::getenv("ROVANA_PRINTER"), std::getenv("PATH"));
  }
  started_ = true;
}

const PrinterTarget& ThePrinter() {
  if (!started_) PrinterStart();
  return printer_;
}

void FixPrinter(std::optional<PrinterTarget> Target) {
  fixed_ = std::move(Target);
  // Makes the next ThePrinter choose again, so the change takes effect without a call to
  // PrinterStart.
  started_ = false;
}

std::string& PrintedListings() {
  static std::string listings;
  return listings;
}

PrintJob::~PrintJob() {
  // A job dropped while open is still completed: the buffer is written out and a command waited
  // for, so destruction can block.
  if (open_) Close();
}

void PrintJob::Fail(int16_t Code, const std::string& Text) {
  if (code_ != 0) return;  // the first failure is the one told
  code_ = Code;
  text_ = Text;
}

bool PrintJob::Open(const PrinterTarget& Target) {
  target_ = Target;
  code_ = 0;
  text_.clear();
  buffer_.clear();
  if (Target.What == PrinterTarget::Kind::Memory) {
    open_ = true;
    return true;
  }
  if (Target.What == PrinterTarget::Kind::File) {
    // O_NOCTTY keeps a terminal device named as the printer from becoming the program's
    // controlling terminal.
    fd_ = ::open(Target.Name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
      Fail(OpenFault(errno), "Printer file " + Target.Name + ": " + std::strerror(errno));
      return false;
    }
    // The path can name a FIFO, whose reader may stop early just as a command may.
    IgnoreBrokenPipe();
    open_ = true;
    return true;
  }
  if (Target.Name.find_first_not_of(" \t") == std::string::npos) {
    Fail(DeviceWriteFault, "No printer command given after |");
    return false;
  }
  int ends[2];
  // Close-on-exec matters most for the write end: if the command inherited it, its standard input
  // would never reach end of file and the wait in Close could last for ever. The copy that dup2
  // makes as standard input does not carry the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    Fail(DeviceWriteFault, std::string("Printer command cannot be started: ") + std::strerror(errno));
    return false;
  }
  errors_ = ScratchFile();
  // The command reads the listing on its standard input; what it says goes
  // to /dev/null and (its errors) to the scratch file, never to the screen.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errors_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errors_, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // Blocked and ignored signals pass through exec, and SIGPIPE is ignored here before the spawn.
  // The command therefore gets an empty mask and the default SIGPIPE action explicitly.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  IgnoreBrokenPipe();
  // The command is the user's own setting; nothing of the table is put into it.
  const char* argv[] = {"/bin/sh", "-c", Target.Name.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  // After the spawn the parent gives up its read end as well; while it held one, writing to a
  // command that had quit would fill the pipe and block instead of failing with EPIPE.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    if (errors_ >= 0) ::close(errors_);
    errors_ = -1;
    RestoreBrokenPipe();
    Fail(DeviceWriteFault, std::string("Printer command cannot be started: ") + std::strerror(spawned));
    return false;
  }
  pid_ = pid;
  fd_ = ends[1];
  open_ = true;
  return true;
}

bool PrintJob::Write(const std::string& Bytes) {
  if (!open_ || Failed()) return false;
  if (target_.What == PrinterTarget::Kind::Memory) {
    PrintedListings() += Bytes;
    return true;
  }
  buffer_ += Bytes;
  // True may only mean that the bytes are held: 60000 waiting and 5000 more stay below 65536,
  // while another 1000 makes 66000 and flushes them all.
  return buffer_.size() < JobBufferSize || Flush();
}

bool PrintJob::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size() && !Failed()) {
    // A write may take only part; done moves on by that much and the next round offers the rest.
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (target_.What == PrinterTarget::Kind::Command) {
      Fail(DeviceWriteFault, "Printer command " + target_.Name + " did not take the whole listing");
    } else {
      Fail(WriteFault, "Printer file " + target_.Name + ": " + std::strerror(n < 0 ? errno : EIO));
    }
  }
  // Emptied after a failure too: the unwritten rest is dropped, and Write then refuses more.
  buffer_.clear();
  return !Failed();
}

bool PrintJob::Close() {
  if (!open_) return !Failed();
  // Cleared first, so that a second Close or the destructor does not finish the job twice.
  open_ = false;
  if (target_.What == PrinterTarget::Kind::Memory) return true;
  // A command's own report of why it failed tells more than the broken pipe.
  std::string pipeFault;
  if (!Failed()) Flush();
  if (target_.What == PrinterTarget::Kind::Command && Failed()) {
    pipeFault = text_;
    // Fail keeps only the first failure, so the code is cleared to let the command's own report
    // in. If the command quits early with status 1 and the line "no paper", that is told; if it
    // quits with status 0, the saved pipe message is put back below.
    code_ = 0;
  }
  // Must come before the wait: closing the write end is what gives the command its end of file,
  // and one that reads to the end would otherwise never exit.
  if (::close(fd_) != 0 && target_.What == PrinterTarget::Kind::File)
    Fail(WriteFault, "Printer file " + target_.Name + ": " + std::strerror(errno));
  fd_ = -1;
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::string why = errors_ >= 0 ? FirstLine(errors_) : std::string();
      if (why.empty())
        why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "ended by signal " + std::to_string(WTERMSIG(status));
      Fail(DeviceWriteFault, "Printer command " + target_.Name + " failed: " + why);
    }
    if (!pipeFault.empty()) Fail(DeviceWriteFault, pipeFault);
  }
  if (errors_ >= 0) ::close(errors_);
  errors_ = -1;
  RestoreBrokenPipe();
  return !Failed();
}
