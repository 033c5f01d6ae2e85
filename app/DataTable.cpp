/*
 * Chooses the code page of a table's text from the option, the .cpg file and the header's driver
 * byte, going on with a warning when the choice had a problem, and prints failure messages for the
 * data verbs.
 */
#include "app/DataTable.h"

#include <cstdio>

#include "table/TableCodePage.h"
#include "table/dBaseFile.h"

namespace {
constexpr int OffsetLanguageDriver = 29;
}

CodePage DataCodePage(const std::string& Option, const std::string& Name, const dBaseFile& Table) {
  std::string cpgName;
  const auto cpg = ReadCodePageFile(Name, cpgName);
  const CodePageChoice choice = ChooseCodePage(Option, cpg, cpgName, Table.HeaderImage[OffsetLanguageDriver]);
  if (!choice.Problem.empty())
    std::fprintf(stderr, "rovana: %s; %s used\n", choice.Problem.c_str(), choice.Page.Name().c_str());
  return choice.Page;
}

int DataFail(const std::string& Message) {
  std::fprintf(stderr, "rovana: %s\n", Message.c_str());
  return 1;
}
