/*
 * Picks the text code page for a table, opens the table, and parses a --where condition, with
 * failures worded alike on standard error. OpenDataTable has DataCodePage read the language driver
 * byte from Table.HeaderImage before it calls TableOpen, so the header must be in the object by
 * then.
 */
#include "app/DataTable.h"

#include <cstdio>

#include "files/PlatformFile.h"
#include "table/RecordCondition.h"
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

bool WhereCondition(const dBaseFile& Table, const std::string& Text, std::unique_ptr<RecordCondition>& Where) {
  Where.reset();
  if (Text.empty()) return true;
  // Parsed in a local first: Where stays empty after a failure and takes over only a condition
  // that parsed.
  auto condition = std::make_unique<RecordCondition>(Table);
  std::string why;
  if (!condition->Parse(Text, why)) {
    DataFail(BaseNameOf(ResolveExisting(Table.FileName)) + ": --where " + Text + ": " + why);
    return false;
  }
  Where = std::move(condition);
  return true;
}

std::string OpenDataTable(dBaseFile& Table, const std::string& Name, const std::string& Option) {
  const std::string file = BaseNameOf(ResolveExisting(Table.FileName));
  SetTextCodePage(DataCodePage(Option, Name, Table));
  Table.TableOpen();
  return file;
}
