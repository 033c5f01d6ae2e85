// Direct access to the screen's cells and the hardware cursor.
#pragma once
#include <cstdint>

#include "platform/Platform.h"

void ScreenServicesStart();  // start-up: text mode from the start mode, colour 7 on 0
int VideoMode();
void SetCursorShape(bool Insert);  // tall block in insert mode, else the underline
void HideCursor();
void ShowCursor();
void PutCharAt(int X, int Y, char Ch);  // absolute; no scrolling
void SaveCells(int X1, int Y1, int X2, int Y2, ScreenCell* Buffer);
void RestoreCells(int X1, int Y1, int X2, int Y2, const ScreenCell* Buffer);
// Relative to the console's output area.
void ColourCells(int X1, int Y1, int X2, int Y2, int Colour, int Background);
