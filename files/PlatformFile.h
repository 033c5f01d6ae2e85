// What the file access layer needs of the operating system, behind one
// replaceable environment object. The POSIX environment is the default; tests
// install one that fails or "crashes" at a chosen write, rename or truncate.
//
// Every operation returns 0 on success or one of the DOS run-time error codes
// the program reports:
//   2 file not found        3 path not found        4 too many open files
//   5 access denied        17 rename across file systems
// 100 read error          101 write error (a full disk included)
// 150 read-only file system  156 seek error       162 any other fault
// Names are native paths ("/" separators); NativePath turns "\" into "/".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DosError {
constexpr int FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4, AccessDenied = 5,
              NotSameDevice = 17, ReadFault = 100, WriteFault = 101, FileNotOpen = 103,
              ReadOnlyFileSystem = 150, SeekFault = 156, OtherFault = 162;
}

enum class OpenKind {
  Existing,         // read and write (read only when writing is not allowed)
  Create,           // create or empty
  CreateExclusive,  // create a new file; never opens an existing file or follows a link
};

class FileEnv {
 public:
  virtual ~FileEnv() = default;
  virtual int Open(const std::string& Path, OpenKind Kind, int& Handle);
  // Transfers loop until Count bytes are done, the end of the file is met
  // (reads) or an error occurs; Done tells the bytes transferred.
  virtual int Read(int Handle, int64_t Offset, void* Destination, std::size_t Count, std::size_t& Done);
  virtual int Write(int Handle, int64_t Offset, const void* Source, std::size_t Count, std::size_t& Done);
  virtual int Truncate(int Handle, int64_t Length);
  virtual int Size(int Handle, int64_t& Bytes);
  virtual int Sync(int Handle);
  // Asks the system to start putting these bytes on stable storage now, so
  // that a later Sync has less to wait for; a hint, it cannot fail. Bytes
  // beside the range may share a page of the system's cache with it: they
  // are left for the Sync, so writing them never waits.
  virtual void StartWriteBack(int Handle, int64_t Offset, int64_t Bytes);
  // Tells the system that these bytes of a scratch file will not be read
  // again: the pages wholly inside the range are given up (they read as
  // zeros after) without being written to the disk. A hint, it cannot fail.
  virtual void Discard(int Handle, int64_t Offset, int64_t Bytes);
  virtual int Close(int Handle);
  virtual int Rename(const std::string& From, const std::string& To);
  virtual int Remove(const std::string& Path);
  // The permission bits of one open file given to another.
  virtual int CopyPermissions(int FromHandle, int ToHandle);
  // Flushes a directory's entries (after renames).
  virtual int SyncDirectory(const std::string& Directory);
  // True when a directory entry of that name exists (links are not followed).
  virtual bool Exists(const std::string& Path);
  // What stands at Path (links followed).
  enum class Kind { Missing, File, Folder, Special };
  virtual Kind KindOf(const std::string& Path);
  // True when this program may write the file at Path (links followed).
  virtual bool Writable(const std::string& Path);
  // The writer's advisory lock on the regular file at Path, held by the new
  // descriptor Handle until it is closed (Unlock): one writer at a time, and
  // readers, who take none, beside it. Exclusive when the file may be
  // written, shared when it may only be read (a file nobody may write has
  // no writer to keep off). Returns 0 when locked (or when the file system
  // offers no locks), AccessDenied when another holder has it, FileNotFound
  // when no regular file is there.
  virtual int Lock(const std::string& Path, int& Handle);
  virtual void Unlock(int Handle);
  virtual std::vector<std::string> ListDirectory(const std::string& Directory);
  // What changes whenever the file at Path is written: its identity, size
  // and time of last change (links followed); all zero when nothing is there.
  struct Stamp {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, Changed = 0;  // Changed: nanoseconds
    bool operator==(const Stamp&) const = default;
  };
  virtual Stamp StampOf(const std::string& Path);
  // The program ends with Code as exit status (failed close, size, truncate,
  // erase and rename; a refused table). Tests replace it.
  virtual void EndProgram(int Code);
};

FileEnv& TheFileEnv();
void InstallFileEnv(FileEnv* Env);  // not owned; null restores the POSIX environment

// "\" stands for "/".
std::string NativePath(const std::string& Name);
// The name of an existing file: the exact name when it exists, otherwise the
// entry of its directory whose name equals the last path component ignoring
// the case of A-Z. When several do, the one whose part before the last dot is
// exactly as asked wins (abc.DBF finds abc.dbf beside ABC.DBF), else the first
// in byte order. Names that match nothing come back as NativePath(Name).
std::string ResolveExisting(const std::string& Name);
// Directory part of a path including its final "/", empty for a bare name.
std::string DirectoryOf(const std::string& Path);
// The last component of a path.
std::string BaseNameOf(const std::string& Path);
// The file a path names once every symbolic link at its last component is
// followed (relative targets taken from the link's directory); the path
// itself when it is no link. The target need not exist.
std::string FollowLinks(const std::string& Path);
// A file beside Path for work on it: Path with Suffix added to its last
// component, shortened (with a hash of the whole name) where the name would
// pass the file-name limit. Named after the file, so that files sharing a
// folder never touch each other's work files.
std::string SideName(const std::string& Path, const std::string& Suffix);
