#include "table/TableOwnFiles.h"

#include "files/PlatformFile.h"
#include "index/NdxIndex.h"
#include "table/dBaseFile.h"

std::vector<std::string> TableOwnFiles(const dBaseFile& T, bool Companions) {
  std::vector<std::string> files{ResolveExisting(T.FileName)};
  if (T.HasMemo) files.push_back(ResolveExisting(T.MemoFile.Name));
  for (const auto& index : T.IndexList)
    if (index && !index->NdxFileName.empty()) files.push_back(ResolveExisting(index->NdxFileName));
  if (Companions) {
    const std::string& name = T.FileName;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot < DirectoryOf(name).size() ? name : name.substr(0, dot);
    for (const char* extension : {".DBT", ".FPT", ".NDX", ".MDX", ".CDX", ".IDX", ".NTX", ".CPG"})
      files.push_back(ResolveExisting(stem + extension));
  }
  return files;
}
