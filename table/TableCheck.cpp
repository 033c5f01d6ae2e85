#include "table/TableCheck.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/BufferedFile.h"
#include "index/NdxCheck.h"
#include "index/NdxIndex.h"
#include "index/NdxTree.h"
#include "table/DbfFormat.h"
#include "table/KeyExpression.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

// Past this many, the lines of one kind are counted, not listed.
constexpr int ListedPerKind = 20;

std::string Hex(uint8_t Byte) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[Byte >> 4], digits[Byte & 15], 'h'};
}

std::string Quoted(const std::string& Text) { return "\"" + TrimRight(Text) + "\""; }

// Problem lines, with the lines of one kind cut after ListedPerKind.
class Findings {
 public:
  void Add(const std::string& Line) { lines_.push_back(Line); }
  void Add(int& Seen, const std::string& Line) {
    if (++Seen <= ListedPerKind) lines_.push_back(Line);
  }
  void More(int Seen, const std::string& What) {
    if (Seen > ListedPerKind)
      lines_.push_back(std::to_string(Seen - ListedPerKind) + " more " + What + " not listed");
  }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

bool AllBlank(const std::string& Text) { return Text.find_first_not_of(' ') == std::string::npos; }

bool ValidDate(const std::string& Text) {
  if (Text.size() != 8 || Text.find_first_not_of("0123456789") != std::string::npos) return false;
  const auto n = [&](std::size_t At, std::size_t Count) {
    return static_cast<uint16_t>(std::stoi(Text.substr(At, Count)));
  };
  return IsValidDate(n(4, 2), n(6, 2), n(0, 4));
}

// What is wrong with a field's text for its type; empty when nothing.
std::string FieldFault(char Type, const std::string& Text) {
  switch (Type) {
    case 'N':
    case 'F':
      if (!AllBlank(Text) && !DecimalNumber(TrimRight(Text))) return Quoted(Text) + " is not a number";
      return {};
    case 'D':
      if (!AllBlank(Text) && !ValidDate(Text)) return Quoted(Text) + " is not a date (YYYYMMDD)";
      return {};
    case 'T':
      if (!Text.empty() && Text[0] == '?') return Quoted(Text.substr(1)) + " is not a date and time (day, milliseconds)";
      return {};
    case 'L':
      if (std::string(" ?TtFfYyNn").find(Text[0]) == std::string::npos) return Quoted(Text) + " is not a logical value";
      return {};
    default:
      return {};
  }
}

// The type letters of the table's dialect.
bool KnownFieldType(const dBaseFile& T, char Type) {
  if (Type == '\0') return false;
  std::string known = "CNFDLM";
  if (T.TableDialect->Memo == MemoKind::Fpt) known += "GP";
  if (T.TableDialect->VisualFoxPro) known += "IYTBVQW";
  if (T.TableDialect->DescriptorSize == 48) known += "IO@+BG";
  return known.find(Type) != std::string::npos;
}

struct MemoUse {
  int32_t First, Blocks, Record;
};

void CheckHeader(dBaseFile& T, Findings& Out) {
  const int64_t size = FileByteSizeGet(T.DataFile);
  const uint32_t count = GetLE32(T.HeaderImage + Dbf::OffsetCount);
  const int64_t end = T.HeaderLength + static_cast<int64_t>(count) * T.RecordLength;
  if (size < end)
    Out.Add("header: " + std::to_string(count) + " records, the file holds " +
            std::to_string(std::max<int64_t>(0, size - T.HeaderLength) / T.RecordLength));
  if (size > end + 1)
    Out.Add("header: " + std::to_string(count) + " records, but " + std::to_string(size - end) +
            " bytes follow the last of them");
  if (size == end + 1) {
    uint8_t marker = 0;
    FileRead(T.DataFile, end, &marker, 1);
    if (marker != Dbf::EndMarker) Out.Add("the byte after the last record is " + Hex(marker) + ", not 1Ah");
  }
  const int64_t terminator = T.TableDialect->HeaderSize + static_cast<int64_t>(T.DescriptorCount) * T.TableDialect->DescriptorSize;
  uint8_t byte = 0;
  FileRead(T.DataFile, terminator, &byte, 1);
  if (terminator >= T.HeaderLength || byte != Dbf::HeaderTerminator)
    Out.Add("header: no 0Dh after the field descriptors");
  int32_t fieldBytes = 1 + T.HiddenFieldBytes;
  for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
    const FieldDescriptor& f = T.FieldList[i];
    fieldBytes += f.FieldLength;
    if (!KnownFieldType(T, f.FieldType))
      Out.Add("field " + T.FieldNames[i] + ": type " + Hex(static_cast<uint8_t>(f.FieldType)));
    if (f.FieldLength == 0) Out.Add("field " + T.FieldNames[i] + ": length 0");
    if (FieldIsMemo(T, static_cast<int16_t>(i + 1)) && !T.HasMemo) Out.Add("field " + T.FieldNames[i] + ": a memo field, but the table has no memo file");
  }
  if (fieldBytes != T.RecordLength)
    Out.Add("header: record length " + std::to_string(T.RecordLength) + ", the fields take " + std::to_string(fieldBytes));
}


void CheckMemos(dBaseFile& T, std::vector<MemoUse>& Uses, Findings& Out) {
  if (!T.MemoFile.IsOpen() || !T.Memos) return;
  MemoStore& store = *T.Memos;
  const int32_t next = store.NextFree(T.MemoFile);
  const int32_t fileBlocks = store.EndBlock(T.MemoFile);
  if (next < fileBlocks)
    Out.Add("memo file: next free block " + std::to_string(next) + " inside its " + std::to_string(fileBlocks) +
            " blocks");
  std::sort(Uses.begin(), Uses.end(), [](const MemoUse& A, const MemoUse& B) { return A.First < B.First; });
  int outside = 0, open = 0, shared = 0;
  const MemoUse* reach = nullptr;  // the memo reaching furthest so far
  for (MemoUse& u : Uses) {
    const std::string where = "record " + std::to_string(u.Record) + ": memo block " + std::to_string(u.First);
    if (u.First >= fileBlocks) {
      Out.Add(outside, where + " outside the memo file's " + std::to_string(fileBlocks) + " blocks");
      continue;
    }
    u.Blocks = u.First < store.FirstBlock() ? 0 : store.Extent(T.MemoFile, u.First);
    if (u.Blocks == 0) {
      Out.Add(open, where + (store.TextEndsAtMarker() ? ": no 1Ah before the end of the memo file"
                                                      : ": not a whole memo of the memo file"));
      u.Blocks = fileBlocks - u.First;
    }
    if (reach && u.First < reach->First + reach->Blocks)
      Out.Add(shared, where + " lies in the memo of record " + std::to_string(reach->Record));
    if (!reach || u.First + u.Blocks > reach->First + reach->Blocks) reach = &u;
  }
  Out.More(outside, "memo blocks outside the file");
  Out.More(open, "memos without 1Ah");
  Out.More(shared, "shared memo blocks");
}

}  // namespace

std::vector<std::string> TableCheck(dBaseFile& T) {
  Findings out;
  if (T.Refused) return out.Take();  // the refusal itself is the report
  CheckHeader(T, out);
  std::vector<MemoUse> memos;
  int flags = 0, texts = 0, pointers = 0;
  for (int32_t n = 1; n <= T.RecordCount; ++n) {
    T.RecordGet(n);
    const uint8_t flag = T.RecordBuffer[0];
    if (flag != Dbf::LiveFlag && flag != Dbf::DeletedFlag)
      out.Add(flags, "record " + std::to_string(n) + ": deletion flag " + Hex(flag));
    for (std::size_t i = 0; i < T.FieldList.size(); ++i) {
      const FieldDescriptor& f = T.FieldList[i];
      if (f.FieldLength == 0) continue;
      const auto number = static_cast<int16_t>(i + 1);
      const std::string text = FieldBytesAreText(T, number)
          ? std::string(reinterpret_cast<const char*>(T.RecordBuffer.data()) + f.FieldOffset, f.FieldLength)
          : FieldValueText(T, number);
      const std::string where = "record " + std::to_string(n) + " field " + T.FieldNames[i] + ": ";
      if (!FieldIsMemo(T, number)) {
        if (FieldIsNull(T, number)) continue;
        const std::string fault = FieldFault(f.FieldType, text);
        if (!fault.empty()) out.Add(texts, where + fault);
        continue;
      }
      if (AllBlank(text)) continue;
      const int32_t block = MemoBlockNumber(text);
      if (block <= 0)
        out.Add(pointers, where + Quoted(text) + " is not a memo block number");
      else if (T.HasMemo)
        memos.push_back({block, 0, n});
    }
  }
  out.More(flags, "deletion flags");
  out.More(texts, "field texts");
  out.More(pointers, "memo pointers");
  CheckMemos(T, memos, out);
  return out.Take();
}

std::vector<std::string> IndexCheck(dBaseFile& T, const std::string& IndexName) {
  Findings out;
  const std::string file = IndexName + ".NDX";
  const NdxCheckResult r = NdxCheck(file, T.RecordCount);
  std::size_t from = 0;
  for (std::size_t at; (at = r.Problems.find('\n', from)) != std::string::npos; from = at + 1)
    out.Add(r.Problems.substr(from, at - from));
  if (!r.Problems.empty() || T.Refused) return out.Take();

  char letter = ' ';
  const int16_t length = KeyShape(T, r.Expression, letter);
  const bool numeric = NdxNumericKeyType(letter);
  if (length == 0) {
    out.Add("expression \"" + r.Expression + "\" is not a key of this table");
    return out.Take();
  }
  if ((r.KeyType != 0) != numeric || (!numeric && r.KeyLength != length))
    out.Add("key length " + std::to_string(r.KeyLength) + " and type " + std::to_string(r.KeyType) +
            ", the expression gives " + std::to_string(numeric ? 8 : length) + " and " + (numeric ? "1" : "0"));

  auto x = std::make_unique<NdxIndex>();
  if (!Ndx_Open(*x, IndexName)) return out.Take();  // reported by the engine
  T.IndexCloseAll();
  int differ = 0;
  std::string key;
  for (const NdxCheckEntry& e : r.Entries) {
    T.RecordGet(e.Record);
    T.IndexKey(*x, key);
    // A key text that is not a number is stored as 0 by every build: no
    // report for it here.
    NdxPrepare(*x, key, false);
    if (x->SearchKey != e.Key)
      out.Add(differ, "record " + std::to_string(e.Record) + ": the key in the index is not the record's");
  }
  out.More(differ, "keys");
  Ndx_Close(*x);
  return out.Take();
}
