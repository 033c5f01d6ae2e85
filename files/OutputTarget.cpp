/*
 * Decides from the state of the file system whether an output name is replaced, written into or
 * refused. ChooseOutputTarget first compares the name with the kept files, then looks at the entry
 * itself, its kind and its permissions. OpenWriteInto later opens a WriteInto target and checks
 * its kind again, since the name may have changed hands in between.
 */
#include "files/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/PlatformFile.h"

namespace {

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// The kept file that is one of At; empty when none.
std::string KeptFileAmong(const std::vector<struct stat>& At, const std::vector<std::string>& Keep) {
  for (const std::string& kept : Keep) {
    struct stat st;
    if (kept.empty() || ::stat(kept.c_str(), &st) != 0) continue;
    for (const struct stat& a : At)
      if (SameFile(a, st)) return kept;
  }
  return {};
}

// The kept file that Path is (links followed, and the name resolved
// regardless of case as the program opens names); empty when none.
std::string KeptFileAt(const std::string& Path, const std::vector<std::string>& Keep) {
  std::vector<struct stat> at;
  // A name that cannot be looked at adds nothing, so a wholly new name leaves the list empty and
  // matches no kept file.
  for (const std::string& name : {Path, ResolveExisting(Path)}) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) at.push_back(st);
  }
  return KeptFileAmong(at, Keep);
}

std::string KeptProblem(const std::string& Kept) { return "is " + BaseNameOf(Kept) + ", a file of the open table"; }

// Whether the permission bits let this user write the file. Root may write
// anything, so for root any write bit counts: a file made read-only stays so.
bool UserMayWrite(const std::string& Path, const struct stat& St) {
  if (::geteuid() == 0) return (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return ::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0;
}

const char* KindName(mode_t Mode) {
  if (S_ISDIR(Mode)) return "a folder";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "not a regular file";
}

OutputTarget Refused(const std::string& Problem) {
  OutputTarget t;
  t.Problem = Problem;
  return t;
}

}  // namespace

OutputTarget ChooseOutputTarget(const std::string& Path, const std::vector<std::string>& Keep, bool Stream) {
  if (const std::string kept = KeptFileAt(Path, Keep); !kept.empty()) return Refused(KeptProblem(kept));
  struct stat link;
  // lstat sees a link itself, so ENOENT means that the name is free; a stat that fails after this
  // concerns a link's target.
  if (::lstat(Path.c_str(), &link) != 0) {
    if (errno != ENOENT) return Refused(std::string("cannot be looked at: ") + std::strerror(errno));
    return {OutputTarget::Way::Replace, Path, {}};
  }
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0)
    return Refused(errno == ELOOP ? "is a link that loops" : "is a link that leads nowhere");
  const bool fifoOrDevice = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
  // With Stream false a FIFO gives "is a FIFO, and this output needs a regular file"; a folder
  // gives just "is a folder".
  if (!S_ISREG(st.st_mode) && !(fifoOrDevice && Stream)) {
    std::string why = std::string("is ") + KindName(st.st_mode);
    if (fifoOrDevice) why += ", and this output needs a regular file";
    return Refused(why);
  }
  // Asked explicitly because a rename over a file needs write permission on its directory, not on
  // the file.
  if (!UserMayWrite(Path, st)) return Refused("is read-only");
  if (fifoOrDevice) return {OutputTarget::Way::WriteInto, Path, {}};
  // rename would replace a link itself, so the path handed on is the one at the end of the links.
  return {OutputTarget::Way::Replace, FollowLinks(Path), {}};
}

std::string StandardOutputProblem(const std::vector<std::string>& Keep) {
  struct stat st;
  // A standard output that cannot be examined, such as a closed one, counts as no problem here.
  if (::fstat(STDOUT_FILENO, &st) != 0) return {};
  const std::string kept = KeptFileAmong({st}, Keep);
  return kept.empty() ? std::string() : KeptProblem(kept);
}

int OpenWriteInto(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  // Checks the opened descriptor, not the name, so the answer holds for the very file that will be
  // written.
  if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  return fd;
}
