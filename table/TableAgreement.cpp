#include "table/TableAgreement.h"

#include <algorithm>

#include "files/PlatformFile.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/FieldTypes.h"
#include "table/MemoStore.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"

namespace {

std::string Plural(int64_t N, const char* One, const char* More) {
  return std::to_string(N) + " " + (N == 1 ? One : More);
}

uint8_t ByteAt(BufferedFile& F, int64_t At) {
  uint8_t byte = 0;
  FileRead(F, At, &byte, 1);
  return F.LastReadBytes == 1 ? byte : 0;
}

bool HasMemoFields(const dBaseFile& T) {
  for (int16_t n = 1; n <= T.FieldCount; ++n)
    if (FieldIsMemo(T, n)) return true;
  return false;
}

}  // namespace

RecordsHeld RecordsInFile(BufferedFile& Data, int64_t HeaderLength, int64_t RecordLength, uint32_t Count) {
  RecordsHeld r;
  const int64_t size = FileByteSizeGet(Data);
  const int64_t end = HeaderLength + static_cast<int64_t>(Count) * RecordLength;
  if (size == end || (size == end + 1 && ByteAt(Data, end) == Dbf::EndMarker)) {
    r.Whole = Count;
    r.After = size - end;
    r.Marker = r.After == 1;
    r.Agrees = true;
    return r;
  }
  const int64_t bytes = std::max<int64_t>(0, size - HeaderLength);
  r.Whole = bytes / RecordLength;
  r.After = bytes % RecordLength;
  // A last byte of 1Ah right after whole records is their end marker, not
  // a record of its own (a record length of 1 would allow both readings).
  if (r.After == 0 && r.Whole > 0 && RecordLength == 1 && ByteAt(Data, size - 1) == Dbf::EndMarker) {
    --r.Whole;
    r.After = 1;
  }
  r.Marker = r.After == 1 && ByteAt(Data, size - 1) == Dbf::EndMarker;
  return r;
}

int64_t TerminatorPosition(const dBaseFile& T) {
  const int64_t header = T.TableDialect ? T.TableDialect->HeaderSize : Dbf::HeaderSize;
  const int64_t size = T.TableDialect ? T.TableDialect->DescriptorSize : Dbf::DescriptorSize;
  return std::min<int64_t>(header + static_cast<int64_t>(T.DescriptorCount) * size, T.HeaderLength);
}

int64_t MemoNextFree(dBaseFile& T) { return T.Memos ? T.Memos->NextFreeHeld(T.MemoFile) : -1; }

std::string MemoFileAbsence(const dBaseFile& T) {
  if (!T.HasMemo || !HasMemoFields(T)) return {};
  FileEnv& env = TheFileEnv();
  const std::string path = ResolveExisting(T.MemoFile.Name);
  if (!env.Exists(path)) return "is missing";
  switch (env.KindOf(path)) {
    case FileEnv::Kind::File: return {};
    case FileEnv::Kind::Missing: return "is a link that leads nowhere";
    case FileEnv::Kind::Folder: return "is a folder, not a file";
    case FileEnv::Kind::Special: break;
  }
  return "is a device, pipe or socket, not a file";
}

bool MemoFileMissing(const dBaseFile& T) { return !MemoFileAbsence(T).empty(); }

std::vector<std::string> FindDisagreements(dBaseFile& T) {
  std::vector<std::string> found;
  if (T.Refused || !T.DataFile.IsOpen()) return found;
  const uint32_t count = GetLE32(T.HeaderImage + Dbf::OffsetCount);
  const RecordsHeld held = RecordsInFile(T.DataFile, T.HeaderLength, T.RecordLength, count);
  T.RecordCount = static_cast<int32_t>(std::min<int64_t>(held.Whole, INT32_MAX));
  // Beside a writer, records past the header's count are an append the
  // writer has not counted yet, and memo blocks past the memo file's next
  // free block a memo it has not yet recorded: the reader takes the counted
  // records, and neither is damage.
  const bool besideWriter = T.BesideWriter && held.Whole >= count;
  if (besideWriter) {
    T.RecordCount = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
  } else if (held.Whole != count)
    found.push_back("the header says " + Plural(count, "record", "records") + ", the file holds " +
                    std::to_string(held.Whole));
  if (!besideWriter && (held.After > 1 || (held.After == 1 && !held.Marker))) {
    const int64_t at = T.HeaderLength + held.Whole * T.RecordLength;
    if (ByteAt(T.DataFile, at) == Dbf::EndMarker)
      found.push_back(Plural(held.After - 1, "byte follows", "bytes follow") + " the end marker");
    else if (held.After == 1)
      found.push_back("the byte after the last record is not 1Ah");
    else
      found.push_back("a partial record of " + Plural(held.After, "byte", "bytes") + " ends the file");
  }
  const int64_t terminator = TerminatorPosition(T);
  if (terminator < T.HeaderLength && ByteAt(T.DataFile, terminator) != Dbf::HeaderTerminator)
    found.push_back("its field list has no 0Dh terminator");
  if (const std::string absence = MemoFileAbsence(T); !absence.empty()) {
    found.push_back("its memo file " + BaseNameOf(T.MemoFile.Name) + " " + absence);
  } else if (T.HasMemo && T.MemoFile.IsOpen() && !T.BesideWriter) {
    const int64_t next = MemoNextFree(T);
    const int32_t blocks = T.Memos ? T.Memos->EndBlock(T.MemoFile) : 0;
    if (next >= 0 && next < blocks)
      found.push_back("the memo file's next free block " + std::to_string(next) + " lies inside its " +
                      std::to_string(blocks) + " used blocks");
  }
  return found;
}

std::string MendingHint(const dBaseFile& T) {
  if (!MemoFileMissing(T)) return "rovana --repair mends it";
  return T.Disagreements.size() > 1 ? "rovana --repair mends all but the missing memo file"
                                    : "only the memo file put back mends it";
}

std::string DisagreementMessage(const dBaseFile& T) {
  // The whole message shows in the error window, the file's name first and
  // what mends the table last: when the list is too long for the window, its
  // last phrases give way, whole, to "and N more" (a phrase cut in the middle
  // could say something else); only a name too long for the window is cut.
  const std::string head = BaseNameOf(T.FileName) + ": ";
  const std::string tail = ". Opened read-only; " + MendingHint(T) + ".";
  const std::vector<std::string>& list = T.Disagreements;
  for (std::size_t n = list.size(); n > 0; --n) {
    std::string text = head;
    for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? "; " : "") + list[i];
    if (n < list.size()) text += "; and " + std::to_string(list.size() - n) + " more";
    if (FitsErrorWindow(DisagreementCode, text + tail)) return text + tail;
  }
  std::string text = head + (list.empty() ? std::string() : list.front());
  while (!text.empty() && !FitsErrorWindow(DisagreementCode, text + "..." + tail)) text.pop_back();
  return text + "..." + tail;
}
