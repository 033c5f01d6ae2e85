// The structural index against the open table, for --check: each fault one
// line naming the tag (and, for its pages, the page); no line means sound.
// A table whose header flags a structural index that cannot be kept gets
// one line saying why.
#pragma once
#include <string>
#include <vector>

class dBaseFile;

std::vector<std::string> StructuralCheck(dBaseFile& T);
