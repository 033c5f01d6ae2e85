// rovana --export TABLE [FILE]: the table's records as CSV or JSON Lines.
#pragma once
#include "app/DataCommands.h"

// The exit status: 0, or 1 after the message on standard error.
int ExportCommand(const DataCommand& Command);
