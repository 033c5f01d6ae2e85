// Positioning an index on a record by number: by the record's key first, then
// over the entries with that key; the walk through the whole index only when
// the entry is not among them.
#include "index/TableIndex.h"
#include "table/dBaseFile.h"

bool dBaseFile::IndexGotoRecord(TableIndex& X, int32_t N) {
  if (X.Positioned() && X.CurrentRecord == N && N != 0) return true;
  if (N < 1 || N > RecordCount) return X.GotoRecord(N);
  // An index holding only some records: by its rules, no walk for a record
  // it leaves out.
  if (KeptIndex* kept = KeptOf(X)) {
    std::vector<uint8_t> stored;
    return StoredRecord(*this, N, stored) && kept->GotoRecord(*this, N, stored.data());
  }
  // The key comes from the record as stored; the buffer is left as it was.
  std::vector<uint8_t> held(RecordBuffer);
  const uint16_t length = static_cast<uint16_t>(RecordLength);
  const bool read = FileRead(DataFile, HeaderLength + static_cast<int64_t>(N - 1) * RecordLength,
                             RecordBuffer.data(), length) == length;
  // RECNO() in the key is N's.
  const int32_t current = RecordNumber;
  RecordNumber = N;
  const std::string key = read ? IndexKey(X) : std::string();
  RecordNumber = current;
  RecordBuffer.swap(held);
  return read ? X.GotoRecord(N, key) : X.GotoRecord(N);
}
