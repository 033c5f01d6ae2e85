// The three batch operations behind BatchCommands; each returns the exit
// status. Names are without extension.
#pragma once
#include <string>
#include <vector>

int CheckCommand(const std::string& Table, const std::vector<std::string>& Indexes);
int IndexCommand(const std::string& Table, const std::string& Expression, const std::string& Index);
int BatchPackCommand(const std::string& Table, const std::vector<std::string>& Indexes);
