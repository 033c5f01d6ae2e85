// The memo text store: the doubly linked list of lines and its operations.
#include "memo/MemoEditor.h"

#include "platform/Keyboard.h"
#include "screen/ErrorReport.h"

namespace {
constexpr int16_t LinePointerCode = 710;
constexpr uint16_t NodeOverhead = 15;  // the node's fixed part, counted in NodeSize
constexpr uint16_t NodeSlack = 3;      // room for a line beyond the width while it wraps

// Nodes are owned by the list; these two are the only places a node is made
// or released.
LineNode* MakeNode() { return std::make_unique<LineNode>().release(); }
void ReleaseNode(LineNode* Node) { std::unique_ptr<LineNode> owned(Node); }
}  // namespace

MemoEditor::MemoEditor() { InsertMode = true; }

MemoEditor::~MemoEditor() { Clear(); }

void MemoEditor::Clear() {
  LineNode* node = FirstLine;
  while (node) {
    LineNode* next = node->Next;
    ReleaseNode(node);
    node = next;
  }
  FirstLine = nullptr;
  CurrentLine = nullptr;
  CurrentLineNo = 0;
  LineCount = 0;
  TrailingReturn = false;
}

LineNode* MemoEditor::NewLine(uint16_t Width) {
  LineNode* node = MakeNode();
  if (!FirstLine) {
    FirstLine = node;
    CurrentLineNo = 1;
  } else {
    LineNode* after = CurrentLine;
    if (!after) {
      after = FirstLine;
      for (int32_t n = 1; n < CurrentLineNo && after->Next; ++n) after = after->Next;
    }
    node->Next = after->Next;
    node->Prev = after;
    if (after->Next) after->Next->Prev = node;
    after->Next = node;
    ++CurrentLineNo;
  }
  node->LineEnd = HardReturn;
  node->NodeSize = static_cast<uint16_t>(Width + NodeOverhead);
  node->Text.reserve(static_cast<std::size_t>(Width) + NodeSlack);
  ++LineCount;
  CurrentLine = node;
  return node;
}

bool MemoEditor::Find_Line(int32_t N) {
  if (N > LineCount) return false;
  CurrentLine = FirstLine;
  for (int32_t step = 1; step < N && CurrentLine; ++step) CurrentLine = CurrentLine->Next;
  if (!CurrentLine) {
    ReportError(LinePointerCode, "Find_Line");
    return false;
  }
  CurrentLineNo = N;
  return true;
}

void MemoEditor::Rel_Line_Mem(int32_t N) {
  if (!FirstLine || !Find_Line(N)) return;
  LineNode* gone = CurrentLine;
  if (gone == FirstLine) {
    FirstLine = gone->Next;
    if (FirstLine) FirstLine->Prev = nullptr;
  } else {
    gone->Prev->Next = gone->Next;
    if (gone->Next) gone->Next->Prev = gone->Prev;
  }
  ReleaseNode(gone);
  CurrentLine = nullptr;
  --LineCount;
  if (LineCount < CurrentLineNo) CurrentLineNo = LineCount;
  if (!Find_Line(CurrentLineNo)) ReportError(LinePointerCode, "Rel_Line_Mem");
}

int32_t MemoEditor::TextSize() const {
  int32_t size = 1;
  for (const LineNode* node = FirstLine; node; node = node->Next) size += static_cast<int32_t>(node->Text.size()) + 2;
  return size;
}
