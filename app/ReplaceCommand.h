// rovana --replace TABLE [INDEX ...] "FIELD WITH EXPRESSION, ..." [--where
// EXPRESSION]: fields changed over the whole table (table/TableReplace.h).
#pragma once
#include "app/DataCommands.h"

// The exit status: 0 (the number of records changed on standard output), or
// 1 after the message on standard error (with the values that would not
// fit, when that is why nothing was written).
int ReplaceCommand(const DataCommand& Command);
