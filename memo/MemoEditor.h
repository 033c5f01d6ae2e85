// memo/: the memo text store and the full-screen memo editor over it.
// May use: platform/, screen/, util/.
//
// The memo text store: a memo held as a doubly linked list of lines, each
// ending in a hard (0Dh) or soft (8Dh) return. The memo editor works on it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

constexpr uint8_t HardReturn = 0x0D;
constexpr uint8_t SoftReturn = 0x8D;

struct LineNode {
  LineNode* Next = nullptr;
  LineNode* Prev = nullptr;
  uint8_t LineEnd = HardReturn;
  // A hard return that the memo file held as a lone line feed (0Ah), as
  // Unix tools write it; it is written back the same way.
  bool LoneFeed = false;
  uint16_t NodeSize = 0;
  std::string Text;
};

// Start-up of the memo editor: defines its three windows.
void MemoEditorStart();

class MemoEditor {
 public:
  MemoEditor();
  ~MemoEditor();
  MemoEditor(const MemoEditor&) = delete;
  MemoEditor& operator=(const MemoEditor&) = delete;

  void Clear();
  // Inserts an empty line (hard return) after line CurrentLineNo and makes it
  // current. Relies on CurrentLine being line CurrentLineNo, as every store
  // operation leaves it, so that adding lines at the end costs no walk.
  LineNode* NewLine(uint16_t Width);
  // Line numbers are 32-bit here: a memo read from a file may have more
  // lines than a 16-bit number reaches.
  bool Find_Line(int32_t N);
  void Rel_Line_Mem(int32_t N);
  int32_t TextSize() const;

  // The memo editor (forms/MemoEdit*.cpp): a full-screen editing run on the
  // store. On return EscapePressed tells whether it ended with ESC (abandon)
  // rather than Ctrl-End (keep); InsertMode is false.
  void Edit();
  // The editor's own operations, each on the current line and cursor.
  void DoCommand();  // one extended or control key (EditKey)
  void TypeChar();   // one printable key (EditKey)
  void Backspace();
  void DeleteChar();
  void SplitLine();   // Enter
  void DeleteLine();  // Ctrl-Y
  void Pressed_PgDn();
  void Pressed_PgUp();
  void Pressed_UpAr();
  void Pressed_DnAr();
  // Redraws the text window with lines First..Last from its first row.
  void Show_Lines(int32_t First, int32_t Last);
  // Re-wraps Line, the text that stands for the current line, pushing what
  // does not fit into the following lines of its paragraph.
  void WordWrap(const std::string& Line);
  // Cuts W at its break for the margin, the rest in Carry; true for a break.
  bool FindBreak(std::string& W);
  void ShowHelp();

  LineNode* FirstLine = nullptr;
  LineNode* CurrentLine = nullptr;
  int32_t CurrentLineNo = 0;
  int32_t LineCount = 0;
  int32_t TopLine = 0;
  int16_t Column = 1;
  int16_t Row = 1;
  std::string Carry;
  int16_t LineWidth = 32;
  int16_t PageRows = 0;
  uint8_t EditKey = 0;
  // The text ended with a line end after its last line (the empty line after
  // it is not kept in the store); storing the text writes that line end again.
  bool TrailingReturn = false;
};
