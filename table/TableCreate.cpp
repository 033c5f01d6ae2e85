/*
 * Turns a structure text such as "NAME C(30), PRICE N(8,2)" into field definitions, checks them
 * against the dBase III limits and makes an empty table from them, with a memo file when a field
 * is of type M. ParseFieldList judges only the form of the text; CheckFieldList judges names,
 * types and widths, and TableCreate runs it before it touches the disk. TableCreate then claims
 * the file names with empty files and replaces each by its full contents through PutInPlace. A
 * failure after that removes the files it claimed.
 */
#include "table/TableCreate.h"

#include <cctype>
#include <cstring>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/TableCodePage.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr int DefaultCharacterWidth = 10;
constexpr int DefaultNumericWidth = 10;
constexpr int OffsetLanguageDriver = 29;
constexpr const char* CreateWorkSuffix = ".create-new";

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

std::string Trimmed(const std::string& S) {
  std::size_t from = 0, to = S.size();
  while (from < to && std::isspace(static_cast<unsigned char>(S[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(S[to - 1]))) --to;
  return S.substr(from, to - from);
}

// A whole number of at most four digits (the widths and decimals asked for).
bool ReadCount(const std::string& Text, int& Value) {
  // Four digits keep the value at 9999 or less, so the sum below cannot overflow. Value is left
  // alone for an empty or too long text, but may hold the digits read so far when a later
  // character is not a digit, so callers must look at the result first.
  const std::string t = Trimmed(Text);
  if (t.empty() || t.size() > 4) return false;
  Value = 0;
  for (char c : t) {
    if (!IsDigit(c)) return false;
    Value = Value * 10 + (c - '0');
  }
  return true;
}

// One "NAME T(w,d)" of the structure text.
bool ParseOne(const std::string& Text, FieldDefinition& Field, std::string& Problem) {
  const std::string t = Trimmed(Text);
  if (t.empty()) {
    Problem = "no field description";
    return false;
  }
  // The name ends at the first blank or "(". For "PRICE n(8,2)" it is "PRICE", the type letter
  // becomes 'N' and "(8,2)" is left for the width.
  std::size_t i = 0;
  while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i])) && t[i] != '(') ++i;
  Field.Name = t.substr(0, i);
  std::string rest = Trimmed(t.substr(i));
  if (rest.empty()) {
    Problem = Field.Name + ": no type (C, N, D, L or M)";
    return false;
  }
  Field.Type = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
  rest = Trimmed(rest.substr(1));
  // Length 0 means that no width was given, which CheckFieldList accepts for D, L and M. An
  // unknown type letter also passes here with 0 and is refused there by name.
  Field.Length = Field.Type == 'C' ? DefaultCharacterWidth : Field.Type == 'N' ? DefaultNumericWidth : 0;
  Field.Decimals = 0;
  if (rest.empty()) return true;
  // A lone "(" fails the second test, so past this point rest has at least two characters and its
  // size less 2 cannot wrap below zero.
  if (rest.front() != '(' || rest.back() != ')') {
    Problem = Field.Name + ": \"" + rest + "\" is not a width in parentheses, as in C(30) or N(8,2)";
    return false;
  }
  const std::string inside = rest.substr(1, rest.size() - 2);
  const std::size_t comma = inside.find(',');
  // Without a comma, substr takes the whole inside as the width. A second comma, as in "8,2,1",
  // ends up in the decimals text and fails there as not a digit; empty parentheses fail as an
  // empty count.
  const bool widthRead = ReadCount(inside.substr(0, comma), Field.Length);
  const bool decimalsRead = comma == std::string::npos || ReadCount(inside.substr(comma + 1), Field.Decimals);
  if (!widthRead || !decimalsRead) {
    Problem = Field.Name + ": \"" + rest + "\" is not a width in parentheses, as in C(30) or N(8,2)";
    return false;
  }
  return true;
}

// The page name in the form the language driver table uses ("CP1252").
std::string DriverTableName(const std::string& PageName) {
  // For example "windows-1252" becomes "WINDOWS-1252", loses its prefix and returns as "CP1252". A
  // prefix is cut only when a digit follows it, so a name such as "MACINTOSH" stays whole.
  std::string name = UpperCase(Trimmed(PageName));
  for (const char* prefix : {"WINDOWS-", "WINDOWS", "IBM-", "IBM", "CP-", "CP", "ANSI ", "ANSI"}) {
    const std::size_t n = std::strlen(prefix);
    if (name.compare(0, n, prefix) == 0 && name.size() > n && IsDigit(name[n])) {
      name = name.substr(n);
      break;
    }
  }
  bool digits = !name.empty();
  for (char c : name) digits = digits && IsDigit(c);
  return digits ? "CP" + name : name;
}

// A file of the new table's name already there, in any case of its letters.
bool NameTaken(const std::string& Path) {
  FileEnv& env = TheFileEnv();
  return env.Exists(Path) || env.Exists(ResolveExisting(Path));
}

std::string ErrorText(int Code) {
  const std::string meaning = ErrorTableText(static_cast<int16_t>(Code));
  return "error " + std::to_string(Code) + (meaning.empty() ? "" : " (" + meaning + ")");
}

// Writes Bytes to a work file beside Path, puts it on stable storage and
// renames it over Path (already taken by an empty file of ours). 0 or the
// error code; the work file is gone either way.
int PutInPlace(const std::string& Path, const std::string& Bytes) {
  FileEnv& env = TheFileEnv();
  const std::string work = SideName(Path, CreateWorkSuffix);
  // A work file of that name is what an interrupted creation left.
  if (env.Exists(work)) env.Remove(work);
  int handle = -1;
  int code = env.Open(work, OpenKind::CreateExclusive, handle);
  if (code != 0) return code;
  std::size_t done = 0;
  code = env.Write(handle, 0, Bytes.data(), Bytes.size(), done);
  // A write that reports success but stored fewer bytes counts as a failure, or a cut file would
  // be renamed into place.
  if (code == 0 && done != Bytes.size()) code = DosError::WriteFault;
  // The sync comes before the rename, so that Path never names contents that have not reached
  // storage.
  if (code == 0) code = env.Sync(handle);
  // The handle is closed even after a failed write or sync; the close's own error counts only when
  // nothing failed before it.
  const int closed = env.Close(handle);
  if (code == 0) code = closed;
  if (code == 0) code = env.Rename(work, Path);
  if (code != 0) env.Remove(work);
  return code;
}

}  // namespace

// A result of 0 means that the width is not fixed by the type: it comes from the definition for C
// and N, and CheckFieldList refuses the other letters.
int FixedWidthOf(char Type) {
  switch (Type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'M': return 10;
    default: return 0;
  }
}

bool ParseFieldList(const std::string& Text, std::vector<FieldDefinition>& Fields, std::string& Problem) {
  Fields.clear();
  // Commas inside parentheses belong to N(8,2).
  std::vector<std::string> parts;
  std::string part;
  // Only a comma at depth 0 ends a field, so "A N(8,2),B D" gives "A N(8,2)" and "B D". A stray
  // ")" does not take the depth below 0, which would hide the commas after it.
  int depth = 0;
  for (char c : Text) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part is added even when empty, so an empty text or a trailing comma is reported as a
  // missing field description.
  parts.push_back(part);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    FieldDefinition field;
    std::string why;
    if (!ParseOne(parts[i], field, why)) {
      Problem = "field " + std::to_string(i + 1) + ": " + why;
      Fields.clear();
      return false;
    }
    Fields.push_back(field);
  }
  return true;
}

std::string CheckFieldList(const std::vector<FieldDefinition>& Fields) {
  using namespace TableLimits;
  if (Fields.empty()) return "a table needs at least one field";
  if (Fields.size() > static_cast<std::size_t>(MaxFields))
    return std::to_string(Fields.size()) + " fields: a dBase III table has at most " + std::to_string(MaxFields);
  // The deletion flag takes the first byte of each record.
  int recordLength = 1;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const FieldDefinition& f = Fields[i];
    const std::string name = f.Name.empty() ? "field " + std::to_string(i + 1) : f.Name;
    if (f.Name.empty()) return name + ": no name";
    if (f.Name.size() > static_cast<std::size_t>(MaxNameLength))
      return name + ": a name has at most " + std::to_string(MaxNameLength) + " characters";
    if (!IsLetter(f.Name[0])) return name + ": a name begins with a letter";
    for (char c : f.Name)
      if (!IsLetter(c) && !IsDigit(c) && c != '_') return name + ": a name has only letters, digits and \"_\"";
    // Case is ignored because TableHeaderBytes writes names in upper case, where "Name" and "NAME"
    // would be the same field.
    for (std::size_t j = 0; j < i; ++j)
      if (SameIgnoringCase(Fields[j].Name, f.Name)) return name + ": two fields of that name";
    const std::string type(1, f.Type);
    const int fixed = FixedWidthOf(f.Type);
    if (fixed > 0) {
      if (f.Length != 0 && f.Length != fixed)
        return name + ": " + type + " has width " + std::to_string(fixed) + ", not " + std::to_string(f.Length);
      if (f.Decimals != 0) return name + ": " + type + " has no decimals";
      recordLength += fixed;
      continue;
    }
    if (f.Type == 'C') {
      if (f.Length < 1 || f.Length > MaxCharacterWidth)
        return name + ": C width " + std::to_string(f.Length) + " is not from 1 to " +
               std::to_string(MaxCharacterWidth);
      if (f.Decimals != 0) return name + ": C has no decimals";
    } else if (f.Type == 'N') {
      if (f.Length < 1) return name + ": N width " + std::to_string(f.Length) + " is less than 1";
      if (f.Length > MaxNumericWidth)
        return name + ": N width " + std::to_string(f.Length) + " is more than " + std::to_string(MaxNumericWidth);
      if (f.Decimals > MaxNumericDecimals)
        return name + ": " + std::to_string(f.Decimals) + " decimals are more than " +
               std::to_string(MaxNumericDecimals);
      // One place is for the point and one for a digit before it: N(8,2) passes as 2 is not above
      // 6, while N(3,2) fails as 2 is above 1.
      if (f.Decimals > 0 && f.Decimals > f.Length - 2)
        return name + ": N(" + std::to_string(f.Length) + "," + std::to_string(f.Decimals) +
               ") leaves no room for a digit and the point (decimals at most the width less 2)";
    } else {
      return name + ": type \"" + type + "\" is not a dBase III type (C, N, D, L or M)";
    }
    recordLength += f.Length;
  }
  if (recordLength > MaxRecordLength)
    return "records of " + std::to_string(recordLength) + " bytes: a dBase III record has at most " +
           std::to_string(MaxRecordLength) + " (the deletion flag included)";
  return {};
}

uint8_t LanguageDriverFor(const std::string& PageName) {
  const std::string wanted = DriverTableName(PageName);
  // Several bytes can stand for one page, and the lowest wins: CP1252 gives 03h, though 57h maps
  // to it too. 0 is left out of the search because it is the answer for a page with no driver
  // byte.
  for (int b = 1; b < 256; ++b)
    if (LanguageDriverPage(static_cast<uint8_t>(b)) == wanted) return static_cast<uint8_t>(b);
  return 0;
}

bool HasMemoField(const std::vector<FieldDefinition>& Fields) {
  for (const FieldDefinition& f : Fields)
    if (f.Type == 'M') return true;
  return false;
}

std::string TableHeaderBytes(const std::vector<FieldDefinition>& Fields, uint8_t LanguageDriver, CalendarDate Date,
                             uint32_t RecordCount) {
  // The descriptors are followed by one terminator byte. With the 32-byte header and 32-byte
  // descriptors of dBase III, three fields give 32 + 96 + 1 = 129.
  const std::size_t headerLength = Dbf::HeaderSize + Dbf::DescriptorSize * Fields.size() + 1;
  // Bytes not set below stay zero, which also pads the field names.
  std::string bytes(headerLength, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  b[0] = HasMemoField(Fields) ? Dbf::VersionMemo : Dbf::VersionPlain;
  // The year is kept in one byte as years since 1900, so 2024 is stored as 124.
  b[1] = static_cast<uint8_t>(Date.Year - 1900);
  b[2] = static_cast<uint8_t>(Date.Month);
  b[3] = static_cast<uint8_t>(Date.Day);
  PutLE32(b + Dbf::OffsetCount, RecordCount);
  PutLE16(b + Dbf::OffsetHeaderLength, static_cast<uint16_t>(headerLength));
  int recordLength = 1;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const FieldDefinition& f = Fields[i];
    // The type's own width goes first, as Length may still be 0 for D, L and M.
    const int width = FixedWidthOf(f.Type) > 0 ? FixedWidthOf(f.Type) : f.Length;
    uint8_t* d = b + Dbf::HeaderSize + Dbf::DescriptorSize * i;
    const std::string name = UpperCase(f.Name).substr(0, TableLimits::MaxNameLength);
    std::memcpy(d, name.data(), name.size());
    d[11] = static_cast<uint8_t>(f.Type);
    d[16] = static_cast<uint8_t>(width);
    d[17] = static_cast<uint8_t>(f.Type == 'N' ? f.Decimals : 0);
    recordLength += width;
  }
  PutLE16(b + Dbf::OffsetRecordLength, static_cast<uint16_t>(recordLength));
  b[OffsetLanguageDriver] = LanguageDriver;
  b[headerLength - 1] = Dbf::HeaderTerminator;
  return bytes;
}

std::string EmptyMemoFileBytes() {
  std::string block(Dbf::MemoBlockSize, '\0');
  // The first four bytes hold the next free block; it is 1 because this header block is block 0.
  PutLE32(reinterpret_cast<uint8_t*>(block.data()), 1);
  return block;
}

TableCreateResult TableCreate(const std::string& Name, const std::vector<FieldDefinition>& Fields,
                              uint8_t LanguageDriver, const std::string& Extension) {
  TableCreateResult result;
  result.Problem = CheckFieldList(Fields);
  if (!result.Problem.empty()) return result;
  const bool memo = HasMemoField(Fields);
  const std::string data = NativePath(Name + Extension);
  // The memo file's extension follows the case of the table's: ".dbf" gets ".dbt", anything else
  // ".DBT".
  const std::string memoFile = memo ? NativePath(Name + (Extension == ".dbf" ? ".dbt" : ".DBT")) : std::string();
  for (const std::string& path : {data, memoFile}) {
    if (!path.empty() && NameTaken(path)) {
      result.Problem = BaseNameOf(path) + " already exists";
      return result;
    }
  }
  FileEnv& env = TheFileEnv();
  // The names are taken first, each by a new empty file of ours; from here
  // on everything made is removed again on failure.
  std::vector<std::string> taken;
  // Removes only the paths in taken, newest first, and syncs the directory so that the removals
  // last as well.
  const auto undo = [&](const std::string& Path, int Code) {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) env.Remove(*it);
    if (!taken.empty()) env.SyncDirectory(DirectoryOf(data));
    result.Problem = BaseNameOf(Path) + ": cannot be created, " + ErrorText(Code);
    return result;
  };
  for (const std::string& path : {data, memoFile}) {
    if (path.empty()) continue;
    int handle = -1;
    const int code = env.Open(path, OpenKind::CreateExclusive, handle);
    if (code != 0) {
      // The file appeared after the NameTaken test and belongs to someone else. It is not in
      // taken, so only our own files are removed.
      if (env.Exists(path)) {
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) env.Remove(*it);
        result.Problem = BaseNameOf(path) + " already exists";
        return result;
      }
      return undo(path, code);
    }
    taken.push_back(path);
    env.Close(handle);
  }
  // The memo file is completed before the table's header, so a finished header with a memo field
  // does not appear without its memo file.
  if (memo) {
    if (const int code = PutInPlace(memoFile, EmptyMemoFileBytes())) return undo(memoFile, code);
  }
  std::string bytes = TableHeaderBytes(Fields, LanguageDriver, PlatformToday());
  // With no records, the end marker directly follows the header.
  bytes += static_cast<char>(Dbf::EndMarker);
  if (const int code = PutInPlace(data, bytes)) return undo(data, code);
  // The renames change directory entries, which syncing the files themselves need not put on
  // storage.
  env.SyncDirectory(DirectoryOf(data));
  result.Created = true;
  result.DataPath = data;
  result.MemoPath = memoFile;
  return result;
}
