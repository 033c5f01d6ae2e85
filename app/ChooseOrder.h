// The order a table with a structural index is shown in, chosen at the
// start: record order, one of its tags, or an index file beside it.
#pragma once
#include <string>

class dBaseFile;

struct OrderChoice {
  enum class Kind { None, Tag, File };
  Kind What = Kind::None;
  std::string Name;  // the tag's name, or the index file's (an NTX or IDX with its extension)
};

// The picker in FileSelectWindow: "no order (record order)" first, then each
// tag of the structural index with its key, then the NDX, NTX and IDX files
// of the table's directory. ESC chooses record order.
OrderChoice ChooseOrder(dBaseFile& Table);
