// What the data verbs share: the table's code page chosen as the program
// chooses it, and the failure message.
#pragma once
#include <string>

#include "platform/CodePage.h"

class dBaseFile;

// The page named on the command line (Option), else the .cpg file beside the
// table Name, else the header's language driver byte, else CP437. A .cpg or
// driver naming a page that cannot be used is said on standard error.
CodePage DataCodePage(const std::string& Option, const std::string& Name, const dBaseFile& Table);

// "rovana: Message" on standard error; the exit status 1.
int DataFail(const std::string& Message);
