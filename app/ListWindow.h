// A framed window of lines over the screen: what a command found, with
// counts and examples, and a question or "Press any Key to continue" below.
#pragma once
#include <string>
#include <vector>

#include "screen/Windows.h"

extern ScreenWindow ListWindow;

// ListWindow's interior: 74 columns, 18 rows; the last three are for the
// question.
constexpr int ListQuestionRow = 18, ListNoteRow = 16;

void DefineListWindow(const std::string& Title);
// Fills ListWindow's rows from the top with Lines (cut to the row), leaving
// the last rows for the question; the lines that do not fit are counted.
void ShowLines(const std::vector<std::string>& Lines);
// The window with Lines, then "Press any Key to continue"; closed after the key.
void ShowListAndWait(const std::string& Title, const std::vector<std::string>& Lines);
