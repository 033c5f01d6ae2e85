// The keys of each screen in one table: the table writes the screen's key
// line and the window F1 shows, so that the two always name the same keys.
//
// The window lists every entry of the table, "key  what it does", in the
// table's order. The key line shows the entries that have a line text: those
// of rank 0 always (the screen's own words), then those of rank 1, 2, ...
// while the line has room for them (F1 and Ctrl-Q on a narrow line give way
// first), each in its place of the table's order.
#pragma once
#include <string>
#include <vector>

struct KeyHelpEntry {
  std::string Key;   // as the window names it: "F1", "Up / Down"; empty with What: a blank row
  std::string What;  // what it does, in the window
  std::string Line;  // as the key line shows it, the blanks before it included; empty: the window's only
  int Rank = 0;      // 0: always on the line; 1, 2, ...: added in that order where the room allows
};

struct ScreenKeys {
  std::string Title;  // of the help window, "[ Grid Keys ]"
  int Indent = 0;     // blanks before the key line's first entry
  std::vector<KeyHelpEntry> Entries;
};

// The key line of Keys in at most Room columns.
std::string KeyLine(const ScreenKeys& Keys, int Room);

// The entries every screen has: F1 (rank 1) and Ctrl-Q (rank 2), each after
// Gap on the key line.
void AddHelpAndQuitKeys(std::vector<KeyHelpEntry>& Entries, const std::string& Gap);
// The keys of every pick list (files, fields, matches), in the window only.
void AddListKeys(std::vector<KeyHelpEntry>& Entries);

// While one is alive F1 shows its keys: the screen that runs now. The table
// must outlive it.
class KeysInUse {
 public:
  explicit KeysInUse(const ScreenKeys& Keys);
  ~KeysInUse();
  KeysInUse(const KeysInUse&) = delete;
  KeysInUse& operator=(const KeysInUse&) = delete;

 private:
  const ScreenKeys* previous_;
};

// F1: the keys of the screen in use in a window in the middle of the screen
// until a key is pressed; then the screen is as it was (cells, console,
// cursor, LastKey and ExtendedKey). The key that closes it is used up, but
// Ctrl-Q and Ctrl-C still leave the program. Nothing when no screen's keys
// are in use.
void ShowKeyHelp();
void ShowKeyHelp(const ScreenKeys& Keys);
