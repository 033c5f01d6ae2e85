// The version bytes of the dBase-like formats this program does not read
// (table/Dialect.cpp has those it reads), named so that a refused table says
// what it is.
#include "table/DbfFormat.h"

namespace Dbf {

const char* KnownVersionName(uint8_t Version) {
  switch (Version) {
    case 0x02: return "a FoxBase table";
    case 0x05: return "a dBase 5 table";
    case 0x43: case 0x63: case 0x8E: return "a dBase IV SQL table";
    case 0xCB: case 0xEB: return "a dBase IV SQL table with memo";
    case 0xE5: return "a Clipper table with SMT memo";
    default: return nullptr;
  }
}

}  // namespace Dbf
