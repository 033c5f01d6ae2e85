#include "table/TableDialect.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/MemoStore.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr int16_t ReadOnlyCode = 5;  // access denied: the table is not written
bool ignoreStructuralIndex_ = false;

// dBase 7 descriptor, 48 bytes: 0-31 name, 32 type, 33 length, 34 decimals,
// 37 production-index flag, 40-43 autoincrement next value.
constexpr int Dbase7NameSize = 32;
constexpr int Dbase7Type = 32, Dbase7Length = 33, Dbase7Decimals = 34;

std::string IndexFileKind(const dBaseFile& T) { return T.TableDialect->Memo == MemoKind::Dbt4 || T.TableDialect->DescriptorSize == 48 ? ".MDX" : ".CDX"; }

// The version byte 03h (no memo) is written alike by dBase III, dBase IV and
// FoxPro: such a table flagging a structural index keeps a CDX (FoxPro) or a
// production MDX (dBase IV). The file there decides; with neither, a CDX.
std::string IndexFileKindThere(const dBaseFile& T, const std::string& Stem) {
  const std::string kind = IndexFileKind(T);
  if (T.HeaderImage[0] != 0x03 || kind != ".CDX") return kind;
  if (TheFileEnv().Exists(ResolveExisting(Stem + ".CDX"))) return kind;
  return TheFileEnv().Exists(ResolveExisting(Stem + ".MDX")) ? ".MDX" : kind;
}

}  // namespace

void SetIgnoreStructuralIndex(bool Ignore) { ignoreStructuralIndex_ = Ignore; }
bool IgnoreStructuralIndex() { return ignoreStructuralIndex_; }

bool ReadDbase7Fields(dBaseFile& T, std::string& Problem) {
  const int size = T.TableDialect->DescriptorSize;
  int fields = (T.HeaderLength - T.TableDialect->HeaderSize - 1) / size;
  fields = std::max(fields, 0);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(fields) * static_cast<std::size_t>(size));
  if (fields > 0) {
    FileRead(T.DataFile, T.TableDialect->HeaderSize, bytes.data(), static_cast<uint16_t>(bytes.size()));
    if (T.DataFile.LastReadBytes < bytes.size()) {
      Problem = "field list runs past the end of the file";
      return false;
    }
  }
  T.FieldList.clear();
  T.FieldNames.clear();
  for (int i = 0; i < fields; ++i) {
    const uint8_t* d = bytes.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
    if (d[0] == 0x0D) break;
    FieldDescriptor f{};
    std::memcpy(f.FieldName, d, sizeof f.FieldName);
    f.FieldType = static_cast<char>(d[Dbase7Type]);
    f.FieldLength = d[Dbase7Length];
    f.FieldDecimals = d[Dbase7Decimals];
    T.FieldList.push_back(f);
    T.FieldNames.push_back(TrimRight(CharsToText(reinterpret_cast<const char*>(d), Dbase7NameSize)));
  }
  T.FieldCount = static_cast<int16_t>(T.FieldList.size());
  return true;
}

void SettleDialect(dBaseFile& T) {
  const Dialect& dialect = *T.TableDialect;
  T.DescriptorCount = T.FieldCount;
  T.HiddenFieldBytes = 0;
  T.NullFlagsPlace = {0, 0};
  T.FieldExtras.assign(T.FieldList.size(), FieldExtra{});
  for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
    T.FieldExtras[i].Slot = static_cast<int16_t>(i);
    if (dialect.VisualFoxPro) T.FieldExtras[i].Flags = T.FieldList[i].Reserved[0];
  }
  if (dialect.VisualFoxPro) {
    // The system fields (_NullFlags) are never shown: they leave the field
    // list, their bytes stay in the record.
    for (std::size_t i = T.FieldList.size(); i-- > 0;) {
      if ((T.FieldExtras[i].Flags & FieldFlag::System) == 0) continue;
      const FieldDescriptor& f = T.FieldList[i];
      if (f.FieldType == '0' || SameIgnoringCase(T.FieldNames[i], "_NullFlags"))
        T.NullFlagsPlace = {f.FieldOffset, f.FieldLength};
      T.HiddenFieldBytes += f.FieldLength;
      T.FieldList.erase(T.FieldList.begin() + static_cast<std::ptrdiff_t>(i));
      T.FieldNames.erase(T.FieldNames.begin() + static_cast<std::ptrdiff_t>(i));
      T.FieldExtras.erase(T.FieldExtras.begin() + static_cast<std::ptrdiff_t>(i));
    }
    T.FieldCount = static_cast<int16_t>(T.FieldList.size());
    // One bit for each field that may be null and, for V and Q, one more,
    // its varying bit, in field order, from the low bit of the first byte.
    // Some writers (python's dbf) give every field the bit of its place
    // instead, and size _NullFlags for all fields: a _NullFlags longer than
    // the bits in order need is read that way.
    int16_t bits = 0;
    for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
      const char type = T.FieldList[i].FieldType;
      bits = static_cast<int16_t>(bits + (type == 'V' || type == 'Q') + ((T.FieldExtras[i].Flags & FieldFlag::Nullable) != 0));
    }
    const bool byPlace = T.NullFlagsPlace.Length > static_cast<std::size_t>((bits + 7) / 8) &&
                         T.NullFlagsPlace.Length * 8 >= T.FieldList.size();
    int16_t bit = 0;
    for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
      FieldExtra& e = T.FieldExtras[i];
      const char type = T.FieldList[i].FieldType;
      if (byPlace) {
        if (e.Flags & FieldFlag::Nullable) e.NullBit = static_cast<int16_t>(i);
        continue;
      }
      if (type == 'V' || type == 'Q') e.VaryingBit = bit++;
      if (e.Flags & FieldFlag::Nullable) e.NullBit = bit++;
    }
    // A field flagged nullable whose bit _NullFlags does not hold (a table
    // without that field) cannot be null: nothing could say so.
    for (FieldExtra& e : T.FieldExtras)
      if (e.NullBit >= 0 && static_cast<std::size_t>(e.NullBit / 8) >= T.NullFlagsPlace.Length) e.NullBit = -1;
  }

  // A dBase III or dBase IV version byte says the table has a memo file; a
  // FoxPro table has one when it has a memo field (FoxBASE's FBh and
  // Visual FoxPro's bytes are the same with and without), or when Visual
  // FoxPro's flag says so.
  bool memo = dialect.Memo != MemoKind::None;
  if (dialect.Memo == MemoKind::Fpt) {
    memo = dialect.VisualFoxPro && (T.HeaderImage[TableFlags::Offset] & TableFlags::HasMemo) != 0;
    for (int16_t n = 1; n <= T.FieldCount; ++n) memo = memo || FieldIsMemo(T, n);
  }
  T.HasMemo = memo;
  T.Memos = memo ? MakeMemoStore(dialect.Memo) : nullptr;

  T.ReadOnly = false;
  T.ReadOnlyReason.clear();
  T.OpenNotice.clear();
  if (dialect.ReadOnly) {
    T.ReadOnly = true;
    T.ReadOnlyReason = "a " + std::string(dialect.Name) + " table, shown read-only";
    T.OpenNotice = BaseNameOf(T.FileName) + " is " + T.ReadOnlyReason;
  }
  // The structural index is opened with the table (TableOpen), once the
  // record's room is there for its expressions.
}

bool StructuralIndexFlagged(const dBaseFile& T) {
  return T.TableDialect && !T.TableDialect->ReadOnly &&
         (T.HeaderImage[TableFlags::Offset] & TableFlags::StructuralIndex) != 0;
}

std::string StructuralIndexFile(const dBaseFile& T) {
  const std::string& name = T.FileName;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot < DirectoryOf(name).size() ? name : name.substr(0, dot);
  // Found in any case; a new one in the case of the data file's extension.
  const std::string kind = IndexFileKindThere(T, stem);
  const std::string found = ResolveExisting(stem + kind);
  if (TheFileEnv().Exists(found) || dot == std::string::npos || name.substr(dot) == UpperCase(name.substr(dot)))
    return found;
  std::string lower = kind;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return stem + lower;
}

void ReportOpenNotice(const dBaseFile& T) {
  if (!T.OpenNotice.empty()) ReportError(ReadOnlyCode, Capped(T.OpenNotice));
}
