// The record form's keys as each record command offers them, in one table:
// the command's key help on the status row and the form's F1 window.
#pragma once
#include "screen/KeyHelp.h"

class dBaseFile;

enum class FormCommand { Edit, Append, Selected };  // Selected: one record chosen in Select's list

// A table with fields that may be null names the null key (Ctrl-N) too.
ScreenKeys FormKeys(const dBaseFile& Table, FormCommand Command);
