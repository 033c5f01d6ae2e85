/*
 * The functions share the state in the caller's BufferedFile: FileAssign names the file and
 * allocates the buffer, an opening call obtains the descriptor, and FileClose gives up both.
 * FileRead answers from the held bytes or fills the buffer anew, and FileWrite passes through
 * FileWriteBytes, which patches the held bytes after the transfer. Platform work goes through
 * TheFileEnv, whose error codes reach Report, or Fatal where the program must end.
 */
#include "files/BufferedFile.h"

#include <algorithm>
#include <cstring>

#include "screen/ErrorReport.h"
#include "files/PlatformFile.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ReportedNameLength = 64;

void Report(const BufferedFile& F, int Code) { ReportError(static_cast<int16_t>(Code), Capped(F.Name, ReportedNameLength)); }

// Close, size, truncate, erase and rename failures end the program.
void Fatal(const BufferedFile& F, int Code) {
  Report(F, Code);
  // Callers still return a failure result after Fatal, so none of them relies on this call not
  // coming back.
  TheFileEnv().EndProgram(Code);
}

// A failed open says what stands there when it is no file at all.
void ReportOpenFailure(const BufferedFile& F, int Code) {
  switch (TheFileEnv().KindOf(F.Path)) {
    case FileEnv::Kind::Folder:
      return ReportError(static_cast<int16_t>(Code), Capped(F.Name + " is a folder, not a file"));
    case FileEnv::Kind::Special:
      return ReportError(static_cast<int16_t>(Code), Capped(F.Name + " is a device, pipe or socket, not a file"));
    default:
      return Report(F, Code);
  }
}

bool CheckOpen(const BufferedFile& F) {
  if (F.IsOpen()) return true;
  Report(F, DosError::FileNotOpen);
  return false;
}

bool Open(BufferedFile& F, uint16_t RecordSize, OpenKind Kind) {
  // Rewriting empties an existing file whatever the case of its name (as on
  // DOS), so a rebuilt PEOPLE.NDX replaces people.ndx instead of standing
  // beside it; only a file that does not exist takes the name as given.
  F.Path = Kind == OpenKind::CreateExclusive ? NativePath(F.Name) : ResolveExisting(F.Name);
  // FileRead, FileWrite and FileSizeGet divide by RecordSize, so 0 becomes 1.
  F.RecordSize = RecordSize == 0 ? 1 : RecordSize;
  F.PlatformPosition = 0;
  ++F.Writes;
  if (F.IsOpen()) TheFileEnv().Close(F.Handle);
  const int code = TheFileEnv().Open(F.Path, Kind, F.Handle);
  if (code != 0) {
    F.Handle = -1;
    ReportOpenFailure(F, code);
    return false;
  }
  return true;
}

// The bytes a fill at Start asks for (see read-ahead in BufferedFile.h); the
// buffer grows to hold them.
uint32_t FillSize(BufferedFile& F, int64_t Start) {
  // A fill cut short by the end of the file leaves BufferValid below LastFill, which ends the
  // doubling. With BufferSize 4096, a file read in order asks for 4096, 8192, 16384 and so on up
  // to 1048576 bytes.
  const bool inOrder = F.BufferValid > 0 && F.BufferValid == F.LastFill && Start > F.BufferStart &&
                       Start <= F.BufferStart + static_cast<int64_t>(F.BufferValid);
  uint32_t fill = F.BufferSize;
  if (inOrder) fill = std::max(fill, std::min<uint32_t>(F.LastFill * 2, std::max(ReadAheadLimit, F.BufferSize)));
  if (fill > F.BufferCapacity) {
    // The held bytes go with the old block and are not copied: FileRead fills the new one from its
    // first byte and then sets BufferValid, to 0 if the read failed.
    F.BufferData = std::make_unique_for_overwrite<uint8_t[]>(fill);
    F.BufferCapacity = fill;
  }
  F.LastFill = fill;
  return fill;
}

// The name the closed file was last known by on disk.
std::string DiskPath(const BufferedFile& F) { return F.Path.empty() ? ResolveExisting(F.Name) : F.Path; }

}  // namespace

void FileAssign(BufferedFile& F, const std::string& Name, uint32_t BufferSize) {
  F.Name = Name;
  F.Path.clear();
  F.BufferSize = BufferSize;
  // At least one byte is allocated, so BufferData is not null even for a BufferSize of 0; any read
  // of one byte or more then bypasses the buffer.
  F.BufferCapacity = BufferSize == 0 ? 1 : BufferSize;
  F.BufferData = std::make_unique<uint8_t[]>(F.BufferCapacity);
  F.LastFill = 0;
  F.BufferValid = 0;
  F.BufferStart = 0;
  F.ReadPosition = 0;
  F.LastReadBytes = 0;
}

// The result of Open is dropped, so a caller learns of a failure from IsOpen.
void FileReset(BufferedFile& F, uint16_t RecordSize) { Open(F, RecordSize, OpenKind::Existing); }
void FileRewrite(BufferedFile& F, uint16_t RecordSize) { Open(F, RecordSize, OpenKind::Create); }
bool FileCreateNew(BufferedFile& F, uint16_t RecordSize) { return Open(F, RecordSize, OpenKind::CreateExclusive); }

bool FileCreateFresh(BufferedFile& F, const std::string& Path, uint16_t RecordSize, uint32_t BufferSize) {
  FileAssign(F, Path, BufferSize);
  // Exists looks at the name itself, so a dangling link is found and removed too. If the removal
  // fails, its code is ignored here and the exclusive create fails and reports.
  if (TheFileEnv().Exists(Path)) TheFileEnv().Remove(Path);
  return FileCreateNew(F, RecordSize);
}

uint16_t FileRead(BufferedFile& F, int64_t Position, void* Destination, uint16_t Count) {
  F.LastReadBytes = 0;
  if (!CheckOpen(F)) return 0;
  const int64_t size = F.RecordSize;
  // A negative Position continues at ReadPosition, where the previous read ended.
  const int64_t at = Position >= 0 ? Position * size : F.ReadPosition;
  const int64_t want = static_cast<int64_t>(Count) * size;
  auto* out = static_cast<uint8_t*>(Destination);

  if (FileCopyHeld(F, at, Destination, want)) return Count;

  const int64_t start = at / size * size;
  std::size_t done = 0;
  // BufferData is null after FileClose, so a file reopened without FileAssign is read this way.
  // The buffer is not touched, and what it holds stays valid.
  if (want > static_cast<int64_t>(F.BufferSize) || !F.BufferData) {
    // Larger than the buffer: straight into the destination.
    const int code = TheFileEnv().Read(F.Handle, start, out, static_cast<std::size_t>(want), done);
    if (code != 0) {
      Report(F, code);
      return 0;
    }
    F.ReadPosition = start + want;
    F.PlatformPosition = start + static_cast<int64_t>(done);
    F.LastReadBytes = static_cast<uint32_t>(done);
    // Only whole records are counted: with RecordSize 512, 1000 bytes read return 1, while
    // LastReadBytes says 1000.
    return static_cast<uint16_t>(static_cast<int64_t>(done) / size);
  }

  const uint32_t fill = FillSize(F, start);
  const int code = TheFileEnv().Read(F.Handle, start, F.BufferData.get(), fill, done);
  if (code != 0) {
    F.BufferValid = 0;
    Report(F, code);
    return 0;
  }
  F.BufferValid = static_cast<uint32_t>(done);
  F.BufferStart = start;
  F.ReadPosition = start + want;
  F.PlatformPosition = start + static_cast<int64_t>(done);
  // skip is above 0 only when ReadPosition lies inside a record, because the fill starts at that
  // record's first byte. If the file ends before at, held becomes 0 and nothing is copied.
  const int64_t skip = at - start;
  const int64_t held = std::max<int64_t>(0, static_cast<int64_t>(done) - skip);
  const int64_t n = std::min(want, held);
  if (n > 0) std::memcpy(out, F.BufferData.get() + skip, static_cast<std::size_t>(n));
  F.LastReadBytes = static_cast<uint32_t>(n);
  return static_cast<uint16_t>(n / size);
}

uint16_t FileWrite(BufferedFile& F, int64_t Position, const void* Source, uint16_t Count) {
  if (!CheckOpen(F)) return 0;
  const int64_t size = F.RecordSize;
  // A negative Position writes where the last platform transfer ended. Fills by FileRead move that
  // point too, but reads served from the buffer do not.
  const int64_t at = Position >= 0 ? Position * size : F.PlatformPosition;
  const std::size_t done = FileWriteBytes(F, at, Source, static_cast<std::size_t>(Count) * static_cast<std::size_t>(size));
  return static_cast<uint16_t>(static_cast<int64_t>(done) / size);
}

std::size_t FileWriteBytes(BufferedFile& F, int64_t At, const void* Source, std::size_t Bytes) {
  if (!CheckOpen(F)) return 0;
  // Counted before the transfer, because a write that fails may still have changed part of the
  // file.
  ++F.Writes;
  std::size_t done = 0;
  const int code = TheFileEnv().Write(F.Handle, At, Source, Bytes, done);
  F.PlatformPosition = At + static_cast<int64_t>(done);
  // Whatever part of the held bytes the write covered is refreshed, so the
  // buffer never serves bytes older than the file.
  if (F.BufferValid > 0) {
    // If the buffer holds bytes 1000 to 1999 and 200 bytes are written at 900, from is 1000 and to
    // is 1100: 100 bytes, taken from offset 100 of Source, replace the start of the buffer. Using
    // done instead of Bytes leaves out what a partial write did not reach.
    const int64_t from = std::max(At, F.BufferStart);
    const int64_t to = std::min(At + static_cast<int64_t>(done), F.BufferStart + static_cast<int64_t>(F.BufferValid));
    if (from < to)
      std::memcpy(F.BufferData.get() + (from - F.BufferStart), static_cast<const uint8_t*>(Source) + (from - At),
                  static_cast<std::size_t>(to - from));
  }
  if (code != 0) Report(F, code);
  return done;
}

int FileWriteDetached(const BufferedFile& F, int64_t Position, const void* Source, std::size_t Count) {
  if (!F.IsOpen()) return DosError::FileNotOpen;
  const std::size_t bytes = Count * F.RecordSize;
  std::size_t done = 0;
  const int code = TheFileEnv().Write(F.Handle, Position * F.RecordSize, Source, bytes, done);
  return code != 0 ? code : done == bytes ? 0 : static_cast<int>(DosError::WriteFault);
}

int FileReadDetached(const BufferedFile& F, int64_t Position, void* Destination, std::size_t Count) {
  if (!F.IsOpen()) return DosError::FileNotOpen;
  const std::size_t bytes = Count * F.RecordSize;
  std::size_t done = 0;
  const int code = TheFileEnv().Read(F.Handle, Position * F.RecordSize, Destination, bytes, done);
  // Reading past the end of the file gives code 0 with fewer bytes, so done has to be compared as
  // well.
  return code != 0 ? code : done == bytes ? 0 : static_cast<int>(DosError::ReadFault);
}

void FileReportFailure(const BufferedFile& F, int Code) { Report(F, Code); }

void FileTruncateAt(BufferedFile& F, int64_t Position) {
  if (!CheckOpen(F)) return;
  ++F.Writes;
  // CurrentPosition (-1) cuts the file at PlatformPosition; any other negative value is refused as
  // a seek fault.
  if (Position != CurrentPosition) {
    if (Position < 0) {
      Report(F, DosError::SeekFault);
      return;
    }
    F.PlatformPosition = Position * F.RecordSize;
  }
  const int code = TheFileEnv().Truncate(F.Handle, F.PlatformPosition);
  if (code != 0) {
    Fatal(F, code);
    return;
  }
  // Held bytes beyond the new end must not be served again: with 4096 bytes held from 4096, a cut
  // at 6000 keeps 1904 of them, and a cut at or before 4096 keeps none.
  const int64_t keep = std::max<int64_t>(0, F.PlatformPosition - F.BufferStart);
  if (keep < static_cast<int64_t>(F.BufferValid)) F.BufferValid = static_cast<uint32_t>(keep);
}

int64_t FileByteSizeGet(BufferedFile& F) {
  if (!CheckOpen(F)) return 0;
  int64_t bytes = 0;
  const int code = TheFileEnv().Size(F.Handle, bytes);
  if (code != 0) Fatal(F, code);
  return bytes;
}

int64_t FileSizeGet(BufferedFile& F) { return FileByteSizeGet(F) / F.RecordSize; }

bool FileSync(BufferedFile& F) {
  if (!CheckOpen(F)) return false;
  const int code = TheFileEnv().Sync(F.Handle);
  if (code != 0) Report(F, code);
  return code == 0;
}

void FileClose(BufferedFile& F) {
  ++F.Writes;
  const int handle = F.Handle;
  // Cleared before the platform close, so F counts as closed even when that fails, and a second
  // FileClose returns without closing a descriptor again.
  F.Handle = -1;
  F.BufferData.reset();
  F.BufferCapacity = 0;
  F.BufferValid = 0;
  if (handle < 0) return;
  const int code = TheFileEnv().Close(handle);
  if (code != 0) Fatal(F, code);
}

bool FileErase(BufferedFile& F) {
  const int code = TheFileEnv().Remove(DiskPath(F));
  if (code != 0) Fatal(F, code);
  return code == 0;
}

bool FileRename(BufferedFile& F, const std::string& NewName) {
  const std::string to = NativePath(NewName);
  const int code = TheFileEnv().Rename(DiskPath(F), to);
  if (code != 0) {
    Fatal(F, code);
    return false;
  }
  // Both names follow the file, so a later FileErase or FileRename, which go by DiskPath, acts on
  // the new name.
  F.Name = NewName;
  F.Path = to;
  return true;
}

// Tests by really opening the file, so a folder or device counts as absent. Scratch loses its Name
// and Path but keeps its Handle, so it should not be a file in use.
bool FileExists(BufferedFile& Scratch, const std::string& Name) {
  if (Name.empty()) return false;
  Scratch.Name = Name;
  Scratch.Path = ResolveExisting(Name);
  int handle = -1;
  if (TheFileEnv().Open(Scratch.Path, OpenKind::Existing, handle) != 0) return false;
  TheFileEnv().Close(handle);
  return true;
}
