/*
 * Picks an index format from the last four characters of a name, then either opens the index in
 * the class for that format or reads a few facts straight from its header. The header readers use
 * a file handle of their own and close it before they return, so they need no index object and
 * leave no file open. Nothing is kept between calls: the name, and for an IDX file the options
 * byte, is looked at afresh each time.
 */
#include "index/IndexFiles.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/CdxFormat.h"
#include "index/CdxTag.h"
#include "index/IdxFormat.h"
#include "index/IdxIndex.h"
#include "index/NdxIndex.h"
#include "index/NtxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

namespace {
bool HasExtension(const std::string& Name, const char* Extension) {
  // Extension comes in upper case with its dot, four characters long. The name needs at least one
  // character before it: ".NTX" alone has size 4, fails here, and so becomes the NDX file
  // ".NTX.NDX".
  return Name.size() > 4 && UpperCase(Name.substr(Name.size() - 4)) == Extension;
}

// The first CdxHeaderSize bytes of file Name (fewer when it is shorter: Done)
// read without opening it as an index; false when it cannot be read.
bool HeaderRead(const std::string& Name, uint8_t* Header, std::size_t& Done) {
  const std::string path = ResolveExisting(Name);
  int handle = -1;
  if (!TheFileEnv().Exists(path) || TheFileEnv().Open(path, OpenKind::Existing, handle) != 0) return false;
  // A short read still counts as success, so a caller must compare Done with the size it needs.
  const bool read = TheFileEnv().Read(handle, 0, Header, CdxHeaderSize, Done) == 0;
  TheFileEnv().Close(handle);
  return read;
}
}  // namespace

bool IsNtxName(const std::string& Name) { return HasExtension(Name, ".NTX"); }
bool IsIdxName(const std::string& Name) { return HasExtension(Name, ".IDX"); }

std::string IndexFileOf(const std::string& Name) { return IsNtxName(Name) || IsIdxName(Name) ? Name : Name + ".NDX"; }

bool IdxFileIsCompact(const std::string& Name) {
  const std::string path = ResolveExisting(Name);
  int handle = -1;
  if (!TheFileEnv().Exists(path) || TheFileEnv().Open(path, OpenKind::Existing, handle) != 0) return false;
  uint8_t options = 0;
  std::size_t done = 0;
  // A file that ends before the options byte gives done 0 and counts as not compact.
  const bool read = TheFileEnv().Read(handle, IdxOptionsOffset, &options, 1, done) == 0 && done == 1;
  TheFileEnv().Close(handle);
  return read && (options & IdxCompact) != 0;
}

bool IndexExpressionRead(const std::string& Name, std::string& Expression) {
  Expression.clear();
  // Zeroed because a short file fills only part of it: the options byte tested below then reads as
  // no bits set.
  uint8_t header[CdxHeaderSize] = {};
  std::size_t done = 0;
  if (!HeaderRead(IndexFileOf(Name), header, done)) return false;
  // Where each format keeps the text: NTX and NDX at fixed places, an IDX
  // in its header's pool (compact) or at 16 (the older form).
  int32_t at = NdxExpressionOffset, room = NdxExpressionRoom;
  if (IsNtxName(Name)) {
    at = NtxExpressionOffset;
    room = NtxExpressionRoom;
  } else if (IsIdxName(Name) && (header[IdxOptionsOffset] & IdxCompact) != 0) {
    at = CdxPoolAt;
    room = CdxPoolRoom;
  } else if (IsIdxName(Name)) {
    at = IdxExpressionOffset;
    room = IdxExpressionRoom;
  }
  // The scan stops at the end of the text's room or of the bytes read, whichever comes first. An
  // older-form IDX file of 10 bytes gives limit 10, below the start at 16, so the loop never runs
  // and the result is false.
  const auto limit = std::min<std::size_t>(done, static_cast<std::size_t>(at + room));
  std::string text;
  for (std::size_t i = static_cast<std::size_t>(at); i < limit && header[i] != 0; ++i) {
    // One control byte refuses the whole text, and Expression stays empty from the clear above.
    // Bytes from 0x80 up are let through.
    if (header[i] < 0x20 || header[i] == 0x7F) return false;
    text += static_cast<char>(header[i]);
  }
  Expression = TrimLeft(TrimRight(text));
  return !Expression.empty();
}

bool IndexRulesRead(const std::string& Name, TableIndex& X) {
  if (!IsNtxName(Name) && !IsIdxName(Name)) return false;
  uint8_t header[CdxHeaderSize] = {};
  std::size_t done = 0;
  if (!HeaderRead(Name, header, done)) return false;
  if (IsNtxName(Name)) {
    if (done < NtxPageSize) return false;
    // Only the value 1 sets a flag; any other byte leaves it off.
    X.Unique = header[NtxUniqueOffset] == 1;
    X.Descending = header[NtxDescendingOffset] == 1;
    return true;
  }
  TagInfo info;
  std::string fault;
  if ((header[IdxOptionsOffset] & IdxCompact) != 0) {
    // The text in fault is dropped here, so the caller learns only that the header was refused.
    if (done < CdxHeaderSize || !CdxReadHeader(header, CdxIdxMaxKeyLength, info, fault)) return false;
  } else {
    if (done < IdxNodeSize) return false;
    info.Unique = (header[IdxOptionsOffset] & IdxUnique) != 0;
    const char* text = reinterpret_cast<const char*>(header + IdxForOffset);
    if ((header[IdxOptionsOffset] & IdxHasFor) != 0)
      info.Condition = TrimLeft(TrimRight(std::string(text, strnlen(text, IdxExpressionRoom))));
  }
  X.Unique = info.Unique;
  X.Condition = info.Condition;
  X.Descending = false;
  return true;
}

bool IndexFileOpen(BufferedFile& F, const std::string& Name, uint32_t BufferSize) {
  if (!FileExists(F, Name)) {
    // A file that is there but cannot be opened is reported by the file layer.
    if (TheFileEnv().Exists(F.Path)) {
      FileAssign(F, Name, BufferSize);
      FileReset(F, 1);
    } else {
      ReportError(2, Name);
    }
    return false;
  }
  FileAssign(F, Name, BufferSize);
  FileReset(F, 1);
  return F.IsOpen();
}

// The compact test must come before the plain IDX branch, which takes every IDX name left.
// IdxFileIsCompact also says false for a missing or unreadable file, so that case ends in
// IdxIndex::Open. When an Open fails, the half-made object is destroyed on return.
std::unique_ptr<TableIndex> IndexOpen(const std::string& Name) {
  if (IsNtxName(Name)) {
    auto index = std::make_unique<NtxIndex>();
    if (!index->Open(Name)) return nullptr;
    return index;
  }
  if (IsIdxName(Name) && IdxFileIsCompact(Name)) {
    // The compact form (option bit 20h).
    auto index = std::make_unique<CdxTag>();
    if (!index->OpenFile(Name)) return nullptr;
    return index;
  }
  if (IsIdxName(Name)) {
    auto index = std::make_unique<IdxIndex>();
    if (!index->Open(Name)) return nullptr;
    return index;
  }
  auto index = std::make_unique<NdxIndex>();
  if (!Ndx_Open(*index, Name)) return nullptr;
  return index;
}
