#include "files/PlatformFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "util/Strings.h"

namespace {

// Maps errno to the DOS code; Fault is the code of a failed transfer (100 on
// reads, 101 on writes, 162 elsewhere).
int DosCode(int Errno, int Fault) {
  switch (Errno) {
    case 0: return 0;
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR: case ENAMETOOLONG: return DosError::PathNotFound;
    case EMFILE: case ENFILE: return DosError::TooManyOpenFiles;
    case EACCES: case EPERM: case EEXIST: case ELOOP: case EISDIR: case ETXTBSY:
      return DosError::AccessDenied;
    case EXDEV: return DosError::NotSameDevice;
    case EROFS: return DosError::ReadOnlyFileSystem;
    case ENOSPC: case EDQUOT: case EFBIG: return DosError::WriteFault;
    case ESPIPE: case EOVERFLOW: return DosError::SeekFault;
    case EINVAL: return Fault == DosError::OtherFault ? DosError::OtherFault : DosError::SeekFault;
    case EIO: return Fault;
    default: return DosError::OtherFault;
  }
}

bool IsDirectory(const std::string& Path) {
  struct stat st;
  return ::stat(Path.empty() ? "." : Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT is "path not found" when the directory itself is missing.
int OpenErrorCode(int Errno, const std::string& Path) {
  if (Errno == ENOENT && !IsDirectory(DirectoryOf(Path))) return DosError::PathNotFound;
  return DosCode(Errno, DosError::OtherFault);
}


FileEnv posix_env;
FileEnv* current_env = nullptr;

}  // namespace

int FileEnv::Open(const std::string& Path, OpenKind Kind, int& Handle) {
  Handle = -1;
  int flags = O_RDWR | O_CLOEXEC;
  if (Kind == OpenKind::Create) flags |= O_CREAT | O_TRUNC;
  if (Kind == OpenKind::CreateExclusive) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  // Not blocking: a pipe or device where a file should be is refused below
  // instead of waiting for a writer.
  int fd = ::open(Path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0 && Kind == OpenKind::Existing && (errno == EACCES || errno == EROFS)) {
    // A file we may only read can still be viewed; writes to it are refused
    // and reported one by one.
    fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  }
  if (fd < 0 && errno == EISDIR) fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenErrorCode(errno, Path);
  struct stat st;
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::AccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Handle = fd;
  return 0;
}

int FileEnv::Read(int Handle, int64_t Offset, void* Destination, std::size_t Count, std::size_t& Done) {
  Done = 0;
  if (Offset < 0) return DosError::SeekFault;
  auto* out = static_cast<char*>(Destination);
  while (Done < Count) {
    const ssize_t n = ::pread(Handle, out + Done, Count - Done, static_cast<off_t>(Offset + Done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosCode(errno, DosError::ReadFault);
    }
    if (n == 0) break;
    Done += static_cast<std::size_t>(n);
  }
  return 0;
}

int FileEnv::Write(int Handle, int64_t Offset, const void* Source, std::size_t Count, std::size_t& Done) {
  Done = 0;
  if (Offset < 0) return DosError::SeekFault;
  const auto* in = static_cast<const char*>(Source);
  while (Done < Count) {
    const ssize_t n = ::pwrite(Handle, in + Done, Count - Done, static_cast<off_t>(Offset + Done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return DosError::AccessDenied;  // opened read only
      return DosCode(errno, DosError::WriteFault);
    }
    if (n == 0) return DosError::WriteFault;
    Done += static_cast<std::size_t>(n);
  }
  return 0;
}

int FileEnv::Truncate(int Handle, int64_t Length) {
  if (Length < 0) return DosError::SeekFault;
  if (::ftruncate(Handle, static_cast<off_t>(Length)) != 0) {
    if (errno == EINVAL || errno == EBADF) return DosError::AccessDenied;
    return DosCode(errno, DosError::WriteFault);
  }
  return 0;
}

int FileEnv::Size(int Handle, int64_t& Bytes) {
  struct stat st;
  Bytes = 0;
  if (::fstat(Handle, &st) != 0) return DosCode(errno, DosError::OtherFault);
  Bytes = st.st_size;
  return 0;
}

int FileEnv::Sync(int Handle) {
  if (::fsync(Handle) != 0 && errno != EINVAL && errno != EROFS) return DosCode(errno, DosError::WriteFault);
  return 0;
}

namespace {
// The system's cache pages wholly inside Bytes bytes at Offset: From to To.
bool WholePages(int64_t Offset, int64_t Bytes, int64_t& From, int64_t& To) {
  static const int64_t page = std::max<long>(::sysconf(_SC_PAGESIZE), 512);
  From = (Offset + page - 1) / page * page;
  To = (Offset + Bytes) / page * page;
  return To > From;
}
}  // namespace

void FileEnv::StartWriteBack(int Handle, int64_t Offset, int64_t Bytes) {
  // Only the cache pages wholly inside the range: a later write beside it
  // (a neighbouring record) then never waits for one of them on its way out.
  int64_t from = 0, to = 0;
  if (WholePages(Offset, Bytes, from, to)) ::sync_file_range(Handle, from, to - from, SYNC_FILE_RANGE_WRITE);
}

void FileEnv::Discard(int Handle, int64_t Offset, int64_t Bytes) {
  // Only whole pages, so that the bytes beside the range stay.
  int64_t from = 0, to = 0;
  if (WholePages(Offset, Bytes, from, to)) ::fallocate(Handle, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from);
}

int FileEnv::Close(int Handle) {
  if (::close(Handle) != 0 && errno != EINTR) return DosCode(errno, DosError::WriteFault);
  return 0;
}

int FileEnv::Rename(const std::string& From, const std::string& To) {
  if (::rename(From.c_str(), To.c_str()) != 0) return OpenErrorCode(errno, From);
  return 0;
}

int FileEnv::Remove(const std::string& Path) {
  if (::unlink(Path.c_str()) != 0) return OpenErrorCode(errno, Path);
  return 0;
}

int FileEnv::CopyPermissions(int FromHandle, int ToHandle) {
  struct stat st;
  if (::fstat(FromHandle, &st) != 0) return DosCode(errno, DosError::OtherFault);
  if (::fchmod(ToHandle, st.st_mode & 07777) != 0) return DosCode(errno, DosError::OtherFault);
  return 0;
}

int FileEnv::SyncDirectory(const std::string& Directory) {
  const int fd = ::open(Directory.empty() ? "." : Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosCode(errno, DosError::OtherFault);
  ::fsync(fd);  // not every file system can flush a directory; that is no failure
  ::close(fd);
  return 0;
}

FileEnv::Kind FileEnv::KindOf(const std::string& Path) {
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Special;
}

bool FileEnv::Writable(const std::string& Path) { return ::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0; }

namespace {
// Whole-file lock of the given type on Fd: 0, or the errno of the failure.
// An open-file-description lock belongs to the descriptor, so closing other
// descriptors of the file never drops it, and two locks taken in one process
// exclude each other as two programs do; the classic process lock serves
// where the system has none. Linux passes both on to NFS and SMB servers.
// The writer's lock is one byte far past any table's end: readers read
// beside it without a lock of their own, and a second writer finds it held.
constexpr off_t WriterLockByte = off_t{1} << 62;

int LockWriter(int Fd, short Type) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  lock.l_start = WriterLockByte;
  lock.l_len = 1;
#ifdef F_OFD_SETLK
  if (::fcntl(Fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno != EINVAL) return errno;
#endif
  return ::fcntl(Fd, F_SETLK, &lock) == 0 ? 0 : errno;
}
}  // namespace

int FileEnv::Lock(const std::string& Path, int& Handle) {
  Handle = -1;
  short type = F_WRLCK;
  int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    type = F_RDLCK;
    fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  }
  if (fd < 0) return DosError::FileNotFound;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::FileNotFound;
  }
  const int fault = LockWriter(fd, type);
  if (fault == EAGAIN || fault == EACCES) {
    ::close(fd);
    return DosError::AccessDenied;
  }
  // Locked, or a file system without locks (ENOLCK and the like).
  Handle = fd;
  return 0;
}

FileEnv::Stamp FileEnv::StampOf(const std::string& Path) {
  struct stat st;
  Stamp s;
  if (::stat(Path.c_str(), &st) != 0) return s;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Size = st.st_size;
  s.Changed = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

void FileEnv::Unlock(int Handle) {
  if (Handle >= 0) ::close(Handle);  // the last descriptor of the description: the lock goes
}

bool FileEnv::Exists(const std::string& Path) {
  struct stat st;
  return ::lstat(Path.c_str(), &st) == 0;
}

std::vector<std::string> FileEnv::ListDirectory(const std::string& Directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(Directory.empty() ? "." : Directory.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void FileEnv::EndProgram(int Code) { std::exit(Code); }

FileEnv& TheFileEnv() { return current_env ? *current_env : posix_env; }
void InstallFileEnv(FileEnv* Env) { current_env = Env; }

std::string BaseNameOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string FollowLinks(const std::string& Path) {
  std::string path = Path;
  // As many links as the system itself follows before it gives up.
  for (int hops = 0; hops < 40; ++hops) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string to(target, static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : DirectoryOf(path) + to;
  }
  return path;
}

namespace {
uint32_t NameHash(const std::string& Name) {
  uint32_t h = 2166136261u;
  for (const char c : Name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}
}  // namespace

std::string SideName(const std::string& Path, const std::string& Suffix) {
  constexpr std::size_t NameLimit = 255;  // bytes of one file name
  const std::string directory = DirectoryOf(Path);
  const std::string name = Path.substr(directory.size());
  if (name.size() + Suffix.size() <= NameLimit) return Path + Suffix;
  char hash[10];
  std::snprintf(hash, sizeof hash, "~%08x", NameHash(name));
  return directory + name.substr(0, NameLimit - Suffix.size() - 9) + hash + Suffix;
}

std::string NativePath(const std::string& Name) {
  std::string path = Name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string DirectoryOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string ResolveExisting(const std::string& Name) {
  const std::string path = NativePath(Name);
  FileEnv& env = TheFileEnv();
  if (path.empty() || path.back() == '/' || env.Exists(path)) return path;
  const std::string dir = DirectoryOf(path);
  const std::string last = path.substr(dir.size());
  // The engines append their own extension to a name the user gave or chose,
  // so among names that differ only in case the one whose part before the
  // extension is exactly as given is the file meant.
  const std::string_view stem = std::string_view(last).substr(0, last.rfind('.'));
  std::string first;
  for (const std::string& entry : env.ListDirectory(dir)) {
    if (!SameIgnoringCase(entry, last)) continue;
    if (std::string_view(entry).substr(0, stem.size()) == stem) return dir + entry;
    if (first.empty()) first = entry;
  }
  return first.empty() ? path : dir + first;
}
