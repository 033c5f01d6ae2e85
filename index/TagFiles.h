// Which tag file a name is, by its extension: ".CDX" a FoxPro compound
// index, ".MDX" a dBase IV production index (any case).
#pragma once
#include <memory>
#include <string>

#include "index/TagFile.h"

bool IsTagFileName(const std::string& Name);
// FileName opened in its format; null when it cannot be (reported).
std::unique_ptr<TagFile> TagFileOpen(const std::string& FileName);
// A new file FileName holding no tag (an MDX records TableName, the table's
// base name); null, reported, when it cannot be made.
std::unique_ptr<TagFile> TagFileCreate(const std::string& FileName, const std::string& TableName);
