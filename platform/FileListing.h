// One listing of the file picker: the files of a directory that match a mask,
// optionally followed by its subdirectories, read from the disk each time.
// Names are kept exactly as the file system holds them; what the screen shows
// of a name is made separately (ScreenName), so any name stays openable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t MaxListEntries = 512;

struct FileListing {
  // Entries 1..NFiles are files, NFiles+1..Names.size() directories (".."
  // for the parent). Each group sorted ascending, byte by byte.
  std::vector<std::string> Names;
  int32_t NFiles = 0;
  bool Readable = true;  // false when the directory could not be read
};

// The plain files of Directory (an absolute path) matching Mask and, when
// WithDirectories, its subdirectories. Hidden names (a leading dot) are left
// out, as are ".", and ".." of the root directory. At most MaxListEntries.
FileListing ListDirectory(const std::string& Directory, const std::string& Mask,
                          bool WithDirectories);

// Whether Directory can be opened and read.
bool DirectoryReadable(const std::string& Directory);

// A file-name pattern in the DOS manner, matched without regard to letter
// case: '*' any run of characters, '?' any one character, "*.*" everything.
bool MaskMatches(const std::string& Mask, const std::string& Name);

// Name as screen text of at most Room characters, in UTF-8 (shown through
// WriteTextWithNames): control characters and bytes that are no UTF-8
// become '?', and a name too long for Room ends in '~' at the last place.
std::string ScreenName(const std::string& Name, std::size_t Room);
