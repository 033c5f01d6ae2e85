// rovana --import FILE TABLE [INDEX ...]: rows of CSV or JSON Lines appended.
#pragma once
#include "app/DataCommands.h"

// The exit status: 0, or 1 after the message on standard error.
int ImportCommand(const DataCommand& Command);
