// What the data verbs share: the table's code page chosen as the program
// chooses it, and the failure message.
#pragma once
#include <memory>
#include <string>

#include "platform/CodePage.h"

class dBaseFile;
class RecordCondition;

// The page named on the command line (Option), else the .cpg file beside the
// table Name, else the header's language driver byte, else CP437. A .cpg or
// driver naming a page that cannot be used is said on standard error.
CodePage DataCodePage(const std::string& Option, const std::string& Name, const dBaseFile& Table);

// "rovana: Message" on standard error; the exit status 1.
int DataFail(const std::string& Message);

// The --where condition Text over Table's records into Where (left empty
// when Text is); false, after "rovana: FILE: --where ...: why" on standard
// error, when it is no logical expression over the table's fields.
bool WhereCondition(const dBaseFile& Table, const std::string& Text, std::unique_ptr<RecordCondition>& Where);

// Sets the text code page for the table as DataCodePage chooses it (Option)
// and opens it; the data file's name as on disk, for the messages.
std::string OpenDataTable(dBaseFile& Table, const std::string& Name, const std::string& Option);
