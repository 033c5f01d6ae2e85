// The code page of a table, chosen in this order: the one named on the
// command line, the one named in the ".cpg" file beside the table (as GIS
// programs write it), the one the language driver byte of the header (byte
// 29) stands for, and otherwise CP437.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/CodePage.h"

struct CodePageChoice {
  CodePage Page;
  std::string From;     // "command line", the .cpg file's name, "language driver 57h" or "default"
  std::string Problem;  // a .cpg or language driver naming a page that cannot be used, else empty
};

// The iconv name of the page a language driver byte stands for; empty for 0
// and for the values not mapped (those of the multi-byte Asian pages among them).
std::string LanguageDriverPage(uint8_t Driver);

// The choice itself. Option has been checked by the caller (an unknown name
// on the command line ends the program before a table is opened); a .cpg
// or language driver that names no usable page is passed over, with Problem.
CodePageChoice ChooseCodePage(const std::string& Option, const std::optional<std::string>& CpgText,
                              const std::string& CpgName, uint8_t Driver);

// The ".cpg" file beside the table Name (given without extension, its
// extension in any case): its name and first line, or empty when there is none.
std::optional<std::string> ReadCodePageFile(const std::string& Name, std::string& FileName);

// The choice for the table Name (without extension) whose language driver
// byte is Driver: its .cpg file read, then ChooseCodePage.
CodePageChoice ChooseTableCodePage(const std::string& Option, const std::string& Name, uint8_t Driver);
