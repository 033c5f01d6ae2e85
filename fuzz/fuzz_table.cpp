// A table and its memo file read from arbitrary bytes: the header, every
// record, field and memo, and the moves through the records.
#include "FuzzSupport.h"
#include "TableReading.h"
#include "table/dBaseFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  FuzzReset();
  const std::string name = FuzzTableFiles(Data, Size);
  {
    dBaseFile table(name);
    if (!table.Refused) {
      table.SetMemoWidth(72);
      table.TableOpen();
      ReadTable(table, 2000);
      for (int32_t code : {TopRecord, NextRecord, BottomRecord, PrevRecord, PrevRecord}) table.RecordGet(code);
      table.TableClose();
    }
  }
  FuzzClearScratch();
  return 0;
}
