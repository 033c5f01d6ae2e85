#include "app/CreateCommand.h"

#include <cstdio>

#include "app/DataTable.h"
#include "files/PlatformFile.h"
#include "platform/CodePage.h"
#include "platform/LocaleText.h"
#include "table/TableCreate.h"

std::string CreateTableFiles(const std::string& Name, const std::string& Extension,
                             const std::vector<FieldDefinition>& Fields, const std::string& PageName) {
  // PageName must be empty or a name CodePage::Named accepts, since the result is dereferenced at
  // once; ParseDataCommand records a fault for others.
  const std::string page = PageName.empty() ? "CP437" : CodePage::Named(PageName)->Name();
  const uint8_t driver = LanguageDriverFor(page);
  const bool cpg = driver == 0;
  const std::string cpgPath = NativePath(Name + ".cpg");
  FileEnv& env = TheFileEnv();
  if (cpg && (env.Exists(cpgPath) || env.Exists(ResolveExisting(cpgPath)))) return BaseNameOf(cpgPath) + " already exists";
  const TableCreateResult made = TableCreate(Name, Fields, driver, Extension);
  if (!made.Created) return made.Problem;
  if (!cpg) return {};
  int handle = -1;
  int code = env.Open(cpgPath, OpenKind::CreateExclusive, handle);
  if (code == 0) {
    const std::string line = page + "\n";
    std::size_t done = 0;
    code = env.Write(handle, 0, line.data(), line.size(), done);
    if (code == 0) code = env.Sync(handle);
    env.Close(handle);
  }
  if (code == 0) return {};
  // Without its .cpg the table would be read in another page: it goes again.
  env.Remove(cpgPath);
  env.Remove(made.DataPath);
  if (!made.MemoPath.empty()) env.Remove(made.MemoPath);
  return BaseNameOf(cpgPath) + ": cannot be created (error " + std::to_string(code) + ")";
}

int CreateCommand(const DataCommand& Command) {
  std::vector<FieldDefinition> fields;
  std::string problem;
  if (!ParseFieldList(Command.Structure, fields, problem) || !(problem = CheckFieldList(fields)).empty())
    return DataFail(problem) + 1;  // a field list that cannot be made is a wrong argument
  problem = CreateTableFiles(Command.Table, Command.TableExtension, fields, Command.CodePage);
  if (!problem.empty()) return DataFail(problem);
  // Where the user's text is UTF-8 and no page was named, the table's page
  // (the dBase III default, which lacks most of what UTF-8 holds) is said.
  if (Command.CodePage.empty() && LocaleCharset() == "UTF-8")
    std::printf("%s: made in code page 437 (--codepage UTF-8 or --codepage 1252 chooses another)\n",
                BaseNameOf(ResolveExisting(Command.Table + Command.TableExtension)).c_str());
  return 0;
}
