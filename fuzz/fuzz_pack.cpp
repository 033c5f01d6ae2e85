// A pack of an arbitrary table: afterwards the table holds exactly the live
// records, each with the same field values and the same memo texts, or, when
// the pack was refused, the files are as they were.
#include "FuzzSupport.h"
#include "TableReading.h"
#include "table/dBaseFile.h"

namespace {
constexpr int32_t RecordLimit = 500;

bool Same(const std::vector<RecordReading>& A, const std::vector<RecordReading>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (A[i].Deleted != B[i].Deleted || A[i].Fields != B[i].Fields || A[i].Memos != B[i].Memos) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FuzzReset();
  const std::string name = FuzzTableFiles(Data, Size);
  {
    dBaseFile table(name);
    if (!table.Refused && table.RecordCount <= RecordLimit) {
      table.SetMemoWidth(72);
      table.TableOpen();
      const std::vector<RecordReading> before = ReadTable(table, RecordLimit);
      table.TablePack();
      const std::vector<RecordReading> after = ReadTable(table, RecordLimit);
      table.TableClose();
      std::vector<RecordReading> live;
      for (const RecordReading& r : before)
        if (!r.Deleted) live.push_back(r);
      // A pack that was refused or rolled back leaves every record as it was.
      FuzzCheck(Same(after, live) || (FuzzErrors() > 0 && Same(after, before)),
                "the pack keeps exactly the live records, their fields and their memos");
    }
  }
  FuzzClearScratch();
  return 0;
}
