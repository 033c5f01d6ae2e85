// input/: line input of one field (LineInput) and the key hook.
// May use: platform/ (keys, beep), screen/, util/.
//
// KeyInput: edits one line of text in a field of fixed width. Every extended
// key and control character goes to the virtual KeyHook, which a descendant
// (the table object) overrides to give further keys a meaning.
#pragma once
#include <cstdint>
#include <string>

class KeyInput {
 public:
  KeyInput() = default;  // Init: StayInField := true
  virtual ~KeyInput() = default;

  // Slot 0. X, Y relative to the current window; returns Initial on ESC.
  virtual std::string LineInput(const std::string& Initial, int X, int Y, int Width);
  // Slot 1. KeyCode holds the key; set KeyCode := 13 to end the input.
  virtual void KeyHook();

  uint16_t Cursor = 1;  // 1-based position in InputLine
  uint8_t KeyCode = 0;
  bool FirstKey = true;
  bool StayInField = true;
  // Columns of the field shown on screen; 0, or a value not below Width,
  // shows the whole field. A narrower view scrolls sideways with the cursor,
  // so a wide field never runs past the edge of its window.
  int16_t ViewWidth = 0;
  // A change of the screen's size ends the input as Enter would, LastKey
  // being Keys::Resize: the form that asked lays itself out again.
  bool ResizeEnds = false;

 protected:
  void KeepCursorInLine();
};
