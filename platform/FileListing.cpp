#include "platform/FileListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "util/Strings.h"

namespace {

char FoldCase(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// Glob matching with backtracking to the last '*' only: linear in practice,
// never exponential.
bool Glob(const std::string& Mask, const std::string& Name) {
  std::size_t m = 0, n = 0;
  std::size_t star = std::string::npos, resume = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && Mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < Mask.size() && (Mask[m] == '?' || FoldCase(Mask[m]) == FoldCase(Name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string::npos) {
      // A mismatch lets the last '*' take one more character and retries the rest of the mask: for
      // "a*bc" on "abbc", 'c' fails against the second 'b', so n returns to 2 and "bc" matches
      // there.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == '*') ++m;
  return m == Mask.size();
}

bool ByteOrder(const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The code point of the UTF-8 sequence at S[I], advancing I past it; -1 (and
// one byte consumed) for a byte that does not begin a well-formed sequence.
long NextCodePoint(const std::string& S, std::size_t& I) {
  const auto b = static_cast<uint8_t>(S[I++]);
  if (b < 0x80) return b;
  int extra = 0;
  long cp = 0;
  long least = 0;
  if ((b & 0xE0) == 0xC0) {
    extra = 1, cp = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, cp = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, cp = b & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (I + extra > S.size()) return -1;
  for (int k = 0; k < extra; ++k) {
    const auto c = static_cast<uint8_t>(S[I + k]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The least value turns away overlong forms: C0 80 decodes to 0, below 0x80.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  I += extra;
  return cp;
}

}  // namespace

bool MaskMatches(const std::string& Mask, const std::string& Name) {
  if (Mask == "*.*") return true;  // DOS: also the names without an extension
  // Several masks, separated by ";": any of them.
  for (std::size_t from = 0;;) {
    const std::size_t end = Mask.find(';', from);
    if (Glob(Mask.substr(from, end == std::string::npos ? std::string::npos : end - from), Name)) return true;
    if (end == std::string::npos) return false;
    from = end + 1;
  }
}

std::string ScreenName(const std::string& Name, std::size_t Room) {
  std::string shown;
  std::size_t count = 0;  // characters in shown
  std::size_t keep = 0;   // the bytes of its first Room - 1 characters
  for (std::size_t i = 0; i < Name.size();) {
    const long cp = NextCodePoint(Name, i);
    if (Room > 0 && count == Room - 1) keep = shown.size();
    // C0 and C1 controls and DEL could steer the terminal: never shown.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) shown += '?';
    else AppendUtf8(shown, static_cast<char32_t>(cp));
    ++count;
  }
  if (count > Room) {
    shown.resize(keep);
    if (Room > 0) shown += '~';
  }
  return shown;
}

bool DirectoryReadable(const std::string& Directory) {
  return std::unique_ptr<DIR, DirCloser>(opendir(Directory.c_str())) != nullptr;
}

FileListing ListDirectory(const std::string& Directory, const std::string& Mask,
                          bool WithDirectories) {
  FileListing listing;
  std::unique_ptr<DIR, DirCloser> dir(opendir(Directory.c_str()));
  if (!dir) {
    listing.Readable = false;
    return listing;
  }
  std::vector<std::string> files, dirs;
  const int fd = dirfd(dir.get());
  while (const dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == ".") continue;
    if (name == "..") {
      if (WithDirectories && Directory != "/") dirs.push_back(name);
      continue;
    }
    if (name[0] == '.') continue;  // hidden
    struct stat st{};
    // Flag 0 follows symbolic links, so a link to a regular file is listed as a file.
    if (fstatat(fd, e->d_name, &st, 0) != 0) continue;  // a dangling link, a vanished name
    if (S_ISREG(st.st_mode)) {
      if (MaskMatches(Mask, name)) files.push_back(name);
    } else if (S_ISDIR(st.st_mode) && WithDirectories) {
      dirs.push_back(name);
    }
  }
  std::sort(files.begin(), files.end(), ByteOrder);
  std::sort(dirs.begin(), dirs.end(), ByteOrder);
  if (files.size() > MaxListEntries) files.resize(MaxListEntries);
  // Sorting came first, so the cut drops the last names; files take their places first, and 500 of
  // them leave 12 for directories.
  if (dirs.size() > MaxListEntries - files.size()) dirs.resize(MaxListEntries - files.size());
  listing.NFiles = static_cast<int32_t>(files.size());
  listing.Names = std::move(files);
  listing.Names.insert(listing.Names.end(), dirs.begin(), dirs.end());
  return listing;
}
