// The NDX index as the table sees it (TableIndex): each operation is the
// engine's Ndx_ routine of the same name.
#include "index/NdxIndex.h"

#include "util/Dates.h"

void NdxIndex::Close() { Ndx_Close(*this); }
int32_t NdxIndex::Find(const std::string& KeyText) { return Ndx_Find(*this, KeyText); }
int32_t NdxIndex::Skip(int32_t Code) { return Ndx_Skip(*this, Code); }
bool NdxIndex::GotoRecord(int32_t Record) { return Ndx_GotoRecord(*this, Record); }
bool NdxIndex::GotoRecord(int32_t Record, const std::string& KeyText) {
  return Ndx_GotoRecord(*this, Record, KeyText);
}
void NdxIndex::KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) {
  Ndx_KeyUpdate(*this, KeyText, Record, Given);
}
void NdxIndex::KeyOfValue(char Type, std::string& Key) const {
  if (Type == 'D' && GetLE16(Header + NdxKeyTypeOffset) != 0) Key = std::to_string(DateToDayNumber(Key));
}
