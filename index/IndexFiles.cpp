#include "index/IndexFiles.h"

#include "index/NdxIndex.h"
#include "index/NtxIndex.h"
#include "util/Strings.h"

bool IsNtxName(const std::string& Name) { return Name.size() > 4 && UpperCase(Name.substr(Name.size() - 4)) == ".NTX"; }

std::string IndexFileOf(const std::string& Name) { return IsNtxName(Name) ? Name : Name + ".NDX"; }

std::unique_ptr<TableIndex> IndexOpen(const std::string& Name) {
  if (IsNtxName(Name)) {
    auto index = std::make_unique<NtxIndex>();
    if (!index->Open(Name)) return nullptr;
    return index;
  }
  auto index = std::make_unique<NdxIndex>();
  if (!Ndx_Open(*index, Name)) return nullptr;
  return index;
}
