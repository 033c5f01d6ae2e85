// The three batch operations behind BatchCommands; each returns the exit
// status. Names are without extension.
#pragma once
#include "index/TagFile.h"
#include <string>
#include <vector>

int CheckCommand(const std::string& Table, const std::vector<std::string>& Indexes);
int IndexCommand(const std::string& Table, const std::string& Expression, const std::string& Index);
// --index TABLE EXPRESSION --tag NAME [--for CONDITION]: tag NAME made in the
// structural index, or built anew.
int TagCommand(const std::string& Table, const TagInfo& Tag);
int BatchPackCommand(const std::string& Table, const std::vector<std::string>& Indexes);
int RepairCommand(const std::string& Table, const std::vector<std::string>& Indexes);

// A verb that a SIGINT, SIGTERM or SIGHUP stopped (platform/StopRequest.h):
// "rovana: stopped by SIGINT: " and Message on standard error; the exit
// status, 128 + the signal's number.
int Stopped(const std::string& Message);

class dBaseFile;
class BatchReports;
// Builds the index of Expression as Index.NDX. The build writes a new file
// and puts it in place of the old one only when it is complete and on disk,
// so a failure leaves the old file untouched. False when it failed (said on
// standard error).
bool BuildIndexFile(dBaseFile& Table, const std::string& Index, const std::string& Expression,
                    const BatchReports& Reports);
// The problems --check finds in the open table and the indexes named, each
// line led by its file's name.
std::vector<std::string> CheckLines(dBaseFile& Table, const std::vector<std::string>& Indexes);
// The index file's name as on disk (Index + ".NDX" found regardless of case).
std::string IndexFileNameOf(const std::string& Index);
// The key expression of the index file Index; false, after the index
// engine's report, when it cannot be opened. FromHeader (for a repair):
// first the text its header holds, so that an index damaged past opening
// can still be built anew on it.
bool IndexExpressionOf(const std::string& Index, std::string& Expression, bool FromHeader = false);
