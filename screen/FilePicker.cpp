#include "screen/FilePicker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "platform/FileListing.h"
#include "screen/PickList.h"
#include "screen/Windows.h"

std::array<char, 128> DriveTable;
uint8_t DriveCount = 0;

namespace {

// Each entry of the list is a pick-list item of 13 bytes: a length byte and
// up to 12 characters, which is what the 13-column list window shows.
constexpr uint16_t EntrySize = 13;
constexpr std::size_t EntryRoom = EntrySize - 1;

ScreenWindow FileListWindow;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// The absolute, symlink-free form of an existing directory; empty when it
// does not exist or is no directory.
std::string CanonicalDirectory(const std::string& Path) {
  std::unique_ptr<char, FreeDeleter> resolved(realpath(Path.c_str(), nullptr));
  if (!resolved) return {};
  struct stat st{};
  if (stat(resolved.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return resolved.get();
}

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";  // the current directory has vanished
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string WithSeparator(std::string Dir) {
  if (Dir.empty() || Dir.back() != '/') Dir += '/';
  return Dir;
}

// The directory to start in: Path's directory part ("\" taken as "/"),
// relative to the current directory unless absolute; the current directory
// when Path has none or it cannot be entered.
std::string StartDirectory(std::string Path) {
  for (char& c : Path)
    if (c == '\\') c = '/';
  const std::string here = CurrentDirectory();
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return here;
  std::string dir = slash == 0 ? "/" : Path.substr(0, slash);
  if (dir[0] != '/') dir = WithSeparator(here) + dir;
  const std::string resolved = CanonicalDirectory(dir);
  return resolved.empty() || !DirectoryReadable(resolved) ? here : resolved;
}

// "Dir = " and the directory on the caller's last interior row, from column 2.
// A path too long for the row shows its end behind "...": the text never
// reaches the row's last cell, so the window never scrolls.
void ShowDirectory(const std::string& Dir, int Row) {
  const OutputArea area = CurrentOutputArea();
  const int width = area.X2 - area.X1 + 1;
  const std::size_t room = width > 8 ? static_cast<std::size_t>(width - 8) : 0;
  std::string shown = ScreenName(Dir, std::string::npos);
  if (shown.size() > room)
    shown = room > 3 ? "..." + shown.substr(shown.size() - (room - 3)) : std::string();
  MoveCursor(2, Row);
  Write("Dir = " + shown);
}

std::vector<uint8_t> MakeEntries(const FileListing& listing) {
  std::vector<uint8_t> items(listing.Names.size() * EntrySize, 0);
  for (std::size_t i = 0; i < listing.Names.size(); ++i) {
    const bool isDir = static_cast<int32_t>(i) >= listing.NFiles;
    const std::string text = isDir ? ScreenName(listing.Names[i], EntryRoom - 1) + "/"
                                   : ScreenName(listing.Names[i], EntryRoom);
    uint8_t* item = &items[i * EntrySize];
    item[0] = static_cast<uint8_t>(text.size());
    std::memcpy(item + 1, text.data(), text.size());
  }
  return items;
}

// The name without its extension (from the last dot on); a name without a
// dot is kept whole.
std::string WithoutExtension(const std::string& Name) {
  const std::size_t dot = Name.rfind('.');
  return dot == std::string::npos || dot == 0 ? Name : Name.substr(0, dot);
}

}  // namespace

void BuildDriveTable() {
  DriveTable.fill(' ');
  DriveCount = 0;
}

std::string PickFile(const std::string& Path, const std::string& Mask, bool WithDirectories,
                     std::string* Extension) {
  int x1, y1, x2, y2;
  GetWindowCoords(x1, y1, x2, y2);
  uint8_t text, background, frame, highlight, highlightBackground;
  GetWindowColours(text, background, frame, highlight, highlightBackground);
  if (x2 - x1 < 16 || y2 - y1 < 7) {
    ReportError(777, "Window too small for file display");
    return "";
  }
  // The entries are shown in the caller's highlight pair, the bar in its
  // text pair.
  DefineWindow(x1 + 1, y1 + 1, x1 + 15, y2 - 3, highlight, highlightBackground, frame, text,
               background, true, "", true, FileListWindow);

  std::string dir = StartDirectory(Path);
  int32_t sel = 0;
  FileListing listing;
  do {
    dir = WithSeparator(dir);
    ShowDirectory(dir, y2 - y1 - 1);
    listing = ListDirectory(dir, Mask, WithDirectories);
    const auto count = static_cast<int32_t>(listing.Names.size());
    sel = 0;
    if (count > 0) {
      std::vector<uint8_t> entries = MakeEntries(listing);
      OpenWindow(FileListWindow);
      sel = PickFromList(entries.data(), EntrySize, count, 1);
      CloseWindow(FileListWindow);
      ClearArea();
    }
    if (sel > listing.NFiles) {
      // A directory that vanished or may not be read keeps the list where it is.
      const std::string next = CanonicalDirectory(dir + listing.Names[sel - 1]);
      if (next.empty() || !DirectoryReadable(next)) {
        Beep(200, 600);
      } else {
        dir = next;
      }
    }
  } while (sel > listing.NFiles);
  if (sel == 0) return "-";
  const std::string& name = listing.Names[sel - 1];
  const std::string stem = WithoutExtension(name);
  if (Extension) *Extension = name.substr(stem.size());
  return WithSeparator(dir) + stem;
}
