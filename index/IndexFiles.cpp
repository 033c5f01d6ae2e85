#include "index/IndexFiles.h"

#include "files/BufferedFile.h"
#include "index/CdxFormat.h"
#include "index/CdxTag.h"
#include "index/NdxIndex.h"
#include "index/NtxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

namespace {
bool HasExtension(const std::string& Name, const char* Extension) {
  return Name.size() > 4 && UpperCase(Name.substr(Name.size() - 4)) == Extension;
}

// The options byte of an IDX file's header; -1 when it cannot be read (reported).
int IdxOptions(const std::string& Name) {
  BufferedFile file;
  if (!FileExists(file, Name)) {
    ReportError(2, Name);
    return -1;
  }
  FileAssign(file, Name, CdxNodeSize);
  FileReset(file, 1);
  if (!file.IsOpen()) return -1;
  uint8_t head[CdxOptionsAt + 1] = {};
  const bool read = FileRead(file, 0, head, sizeof head) == sizeof head;
  FileClose(file);
  if (!read) {
    ReportError(NdxDamagedCode, Capped(Name + ": shorter than a header"));
    return -1;
  }
  return head[CdxOptionsAt];
}
}  // namespace

bool IsNtxName(const std::string& Name) { return HasExtension(Name, ".NTX"); }

bool IsIdxName(const std::string& Name) { return HasExtension(Name, ".IDX"); }

std::string IndexFileOf(const std::string& Name) { return IsNtxName(Name) || IsIdxName(Name) ? Name : Name + ".NDX"; }

std::unique_ptr<TableIndex> IndexOpen(const std::string& Name) {
  if (IsNtxName(Name)) {
    auto index = std::make_unique<NtxIndex>();
    if (!index->Open(Name)) return nullptr;
    return index;
  }
  if (IsIdxName(Name)) {
    const int options = IdxOptions(Name);
    if (options < 0) return nullptr;
    if ((options & CdxCompactBit) != 0) {
      auto index = std::make_unique<CdxTag>();
      if (!index->OpenFile(Name)) return nullptr;
      return index;
    }
    // The older, non-compact IDX form.
    ReportError(NdxDamagedCode, Capped(Name + ": a non-compact IDX index, not kept by this program"));
    return nullptr;
  }
  auto index = std::make_unique<NdxIndex>();
  if (!Ndx_Open(*index, Name)) return nullptr;
  return index;
}
