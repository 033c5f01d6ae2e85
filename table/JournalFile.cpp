/*
 * Packs texts and numbers into one string, unpacks them again by a moving offset, and writes,
 * replaces, reads and removes the small files that carry such strings. Nothing in the bytes names
 * a field, so a reader has to take them in the order they were put. Failures in writing, replacing
 * and removing are reported here with the path; a failed read only returns false.
 */
#include "table/JournalFile.h"

#include <filesystem>
#include <system_error>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t ReportedNameLength = 64;
constexpr int64_t MostJournalBytes = int64_t{1} << 24;

void Report(int Code, const std::string& Path) {
  ReportError(static_cast<int16_t>(Code), Capped(Path, ReportedNameLength));
}
}  // namespace

void PutJournalText(std::string& To, const std::string& Text) {
  To += std::to_string(Text.size()) + " " + Text + "\n";
}

// With "3 abc\n" and At 0 the blank is at 1, the length is 3, the line end is found at 5 and At
// becomes 6. On false, At and Text stay as they were.
bool GetJournalText(const std::string& From, std::size_t& At, std::string& Text) {
  const std::size_t blank = From.find(' ', At);
  // Nine digits at most keep the length below 1,000,000,000, so the sums below cannot wrap.
  if (blank == std::string::npos || blank == At || blank - At > 9) return false;
  std::size_t length = 0;
  for (std::size_t i = At; i < blank; ++i) {
    if (From[i] < '0' || From[i] > '9') return false;
    length = length * 10 + static_cast<std::size_t>(From[i] - '0');
  }
  if (blank + 1 + length + 1 > From.size() || From[blank + 1 + length] != '\n') return false;
  Text = From.substr(blank + 1, length);
  At = blank + 1 + length + 1;
  return true;
}

// Takes digits only, so no sign; 18 of them always fit an int64_t and std::stoll cannot throw. At
// has already moved past a text that turns out not to be a number.
bool GetJournalNumber(const std::string& From, std::size_t& At, int64_t& Number) {
  std::string text;
  if (!GetJournalText(From, At, text) || text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  Number = std::stoll(text);
  return true;
}

std::string JournalPathOf(const std::string& Path, const std::string& Folder) {
  if (Path.empty() || DirectoryOf(Path) == Folder) return BaseNameOf(Path);
  if (Path[0] == '/') return Path;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(Path, error);
  return error ? Path : whole.string();
}

std::string PathFromJournal(const std::string& Stored, const std::string& Folder) {
  if (Stored.empty() || Stored.find('/') != std::string::npos) return Stored;
  // No separator is put between the two, so a Folder that is not empty must end with its own.
  return Folder + Stored;
}

bool WriteJournalFile(const std::string& Path, const std::string& Bytes, bool Durable) {
  FileEnv& env = TheFileEnv();
  if (env.Exists(Path)) env.Remove(Path);
  int handle = -1;
  int code = env.Open(Path, OpenKind::CreateExclusive, handle);
  std::size_t done = 0;
  if (code == 0) code = env.Write(handle, 0, Bytes.data(), Bytes.size(), done);
  if (code == 0 && done != Bytes.size()) code = DosError::WriteFault;
  if (code == 0 && Durable) code = env.Sync(handle);
  // Closed after a failed write too; the first error is the one kept for the report.
  if (handle >= 0) {
    const int closed = env.Close(handle);
    if (code == 0) code = closed;
  }
  if (code == 0 && Durable) code = env.SyncDirectory(DirectoryOf(Path));
  if (code != 0) {
    Report(code, Path);
    // A handle means this call created the file; when the open failed, whatever lies at Path is
    // not touched.
    if (handle >= 0) env.Remove(Path);
  }
  return code == 0;
}

bool ReplaceJournalFile(const std::string& Path, const std::string& Bytes) {
  const std::string fresh = SideName(Path, JournalNewSuffix);
  if (!WriteJournalFile(fresh, Bytes)) return false;
  if (const int code = TheFileEnv().Rename(fresh, Path); code != 0) {
    Report(code, fresh);
    TheFileEnv().Remove(fresh);
    return false;
  }
  TheFileEnv().SyncDirectory(DirectoryOf(Path));
  return true;
}

bool ReadJournalFile(const std::string& Path, std::string& Bytes) {
  FileEnv& env = TheFileEnv();
  int handle = -1;
  if (env.Open(Path, OpenKind::Existing, handle) != 0) return false;
  int64_t size = 0;
  // The size is checked before the buffer is made, so a file of 16 MiB or more is refused without
  // being read.
  bool ok = env.Size(handle, size) == 0 && size >= 0 && size < MostJournalBytes;
  std::size_t done = 0;
  if (ok) {
    Bytes.assign(static_cast<std::size_t>(size), '\0');
    ok = env.Read(handle, 0, Bytes.data(), Bytes.size(), done) == 0 && done == Bytes.size();
  }
  env.Close(handle);
  return ok;
}

bool RemoveFileIfThere(const std::string& Path) {
  if (Path.empty() || !TheFileEnv().Exists(Path)) return true;
  const int code = TheFileEnv().Remove(Path);
  if (code != 0) Report(code, Path);
  return code == 0;
}
