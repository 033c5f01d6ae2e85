#include "screen/FilePicker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "platform/FileListing.h"
#include "screen/PickList.h"
#include "screen/Windows.h"

std::array<char, 128> DriveTable;
uint8_t DriveCount = 0;

namespace {

// The list window is at least 15 columns wide (its interior 13: a blank and
// 12 characters of a name); it grows for longer names as far as the caller's
// window allows, so that a name is shown whole where there is room.
constexpr int LeastListWidth = 15;
constexpr std::size_t LeastNameRoom = 12;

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
  const CodePage& utf8 = Utf8CodePage();
  std::string shown = ScreenName(Dir, std::string::npos);
  const std::size_t length = utf8.CharCount(shown);
  if (length > room)
    shown = room > 3 ? "..." + shown.substr(utf8.OffsetOfChar(shown, length - (room - 3))) : std::string();
  MoveCursor(2, Row);
  WriteTextWithNames("Dir = " + shown);
}

// Entry I as the list shows it in Room characters: a directory ends in "/".
std::string EntryText(const FileListing& Listing, std::size_t I, std::size_t Room) {
  const bool isDir = static_cast<int32_t>(I) >= Listing.NFiles;
  return isDir ? ScreenName(Listing.Names[I], Room > 0 ? Room - 1 : 0) + "/" : ScreenName(Listing.Names[I], Room);
}

// The characters the list needs to show every name whole, at least
// LeastNameRoom and at most Most.
std::size_t NameRoom(const FileListing& Listing, std::size_t Most) {
  std::size_t room = LeastNameRoom;
  for (std::size_t i = 0; i < Listing.Names.size() && room < Most; ++i)
    room = std::max(room, Utf8CodePage().CharCount(EntryText(Listing, i, std::string::npos)));
  return std::min(room, Most);
}

// Each entry is a pick-list item: a length byte and the name's screen text,
// which Room characters hold (in at most 255 bytes). Size receives the
// items' size.
std::vector<uint8_t> MakeEntries(const FileListing& Listing, std::size_t Room, uint16_t& Size) {
  std::vector<std::string> texts;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < Listing.Names.size(); ++i) {
    std::string text = EntryText(Listing, i, Room);
    for (std::size_t r = Room; text.size() > 255 && r > 1;) text = EntryText(Listing, i, --r);
    longest = std::max(longest, text.size());
    texts.push_back(std::move(text));
  }
  Size = static_cast<uint16_t>(longest + 1);
  std::vector<uint8_t> items(texts.size() * Size, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    uint8_t* item = &items[i * Size];
    item[0] = static_cast<uint8_t>(texts[i].size());
    std::memcpy(item + 1, texts[i].data(), texts[i].size());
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
      // The list's frame stays inside the caller's: its interior is a blank
      // and the names, at most x2 - x1 - 3 columns.
      const std::size_t room = NameRoom(listing, static_cast<std::size_t>(x2 - x1 - 4));
      uint16_t entrySize = 0;
      std::vector<uint8_t> entries = MakeEntries(listing, room, entrySize);
      // The entries are shown in the caller's highlight pair, the bar in its
      // text pair.
      const int width = std::max(LeastListWidth, static_cast<int>(room) + 3);
      DefineWindow(x1 + 1, y1 + 1, x1 + width, y2 - 3, highlight, highlightBackground, frame, text,
                   background, true, "", true, FileListWindow);
      OpenWindow(FileListWindow);
      sel = PickFromNameList(entries.data(), entrySize, count, 1);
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
