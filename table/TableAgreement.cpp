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

// A failed read gives 0, which is neither 1Ah nor 0Dh, so an unreadable byte counts as a missing
// marker.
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
  const int64_t bytes = std::max<int64_t>(0, size - HeaderLength);
  // The records end where a record would begin with 1Ah (a record begins
  // with its deletion flag, a blank or "*"): what follows that end marker is
  // no record, whatever its bytes (other programs pad the file so, to a
  // block). Looked for from the counted records on, so that the records a
  // crash left past the count are still found.
  const int64_t whole = bytes / RecordLength;
  int64_t k = std::min<int64_t>(Count, whole);
  int64_t marker = -1;
  uint8_t chunk[32768];
  for (int64_t at = HeaderLength + k * RecordLength; at < size && marker < 0;) {
    const auto want = static_cast<uint16_t>(std::min<int64_t>(sizeof chunk, size - at));
    FileRead(Data, at, chunk, want);
    const int64_t got = Data.LastReadBytes;
    if (got <= 0) break;
    int64_t off = 0;
    for (; off < got; off += RecordLength, ++k)
      if (chunk[off] == Dbf::EndMarker) {
        marker = k;
        break;
      }
    at += off;
  }
  if (marker >= 0) {
    r.Whole = marker;
    r.After = bytes - marker * RecordLength;
    r.Marker = true;
  } else {
    r.Whole = whole;
    r.After = bytes % RecordLength;
  }
  r.Agrees = r.Whole == Count && (r.After == 0 || r.Marker);
  return r;
}

int64_t TerminatorPosition(const dBaseFile& T) {
  const int64_t header = T.TableDialect ? T.TableDialect->HeaderSize : Dbf::HeaderSize;
  const int64_t size = T.TableDialect ? T.TableDialect->DescriptorSize : Dbf::DescriptorSize;
  // A header part of 32 bytes and 3 descriptors of 32 give 128; a header length of 128 or less
  // leaves no room, and the caller then skips the check.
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
  if (!besideWriter && held.After > 0 && !held.Marker) {
    if (held.After == 1)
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
  // The missing memo file is itself one entry of the list, so more than one means there is
  // something else to mend.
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
  // Each pass drops one more phrase from the end: of three, the second try reads "a; b; and 1
  // more". The tail is measured with every try.
  for (std::size_t n = list.size(); n > 0; --n) {
    std::string text = head;
    for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? "; " : "") + list[i];
    if (n < list.size()) text += "; and " + std::to_string(list.size() - n) + " more";
    if (FitsErrorWindow(DisagreementCode, text + tail)) return text + tail;
  }
  // Reached when not even the first phrase fits, or the list is empty. Characters go from the end
  // of the text, so the tail stays whole and the name is the last to be cut.
  std::string text = head + (list.empty() ? std::string() : list.front());
  while (!text.empty() && !FitsErrorWindow(DisagreementCode, text + "..." + tail)) text.pop_back();
  return text + "..." + tail;
}
