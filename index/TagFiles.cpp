/*
 * Chooses the tag file class from the name's last four characters and passes ownership to the
 * caller only once opening or creating has succeeded.
 */
#include "index/TagFiles.h"

#include "index/CdxFile.h"
#include "index/MdxFile.h"

#include "util/Strings.h"

namespace {
// Four characters or fewer give an empty result, so a bare ".cdx" matches no format, while
// "stock.cdx" gives ".CDX".
std::string ExtensionOf(const std::string& Name) {
  return Name.size() > 4 ? UpperCase(Name.substr(Name.size() - 4)) : std::string();
}
}  // namespace

bool IsTagFileName(const std::string& Name) {
  const std::string extension = ExtensionOf(Name);
  return extension == ".CDX" || extension == ".MDX";
}

std::unique_ptr<TagFile> TagFileOpen(const std::string& FileName) {
  if (ExtensionOf(FileName) == ".CDX") {
    auto file = std::make_unique<CdxFile>();
    // On failure the object is destroyed with this block and control falls to the null return.
    if (file->Open(FileName)) return file;
  }
  if (ExtensionOf(FileName) == ".MDX") {
    auto file = std::make_unique<MdxFile>();
    if (file->Open(FileName)) return file;
  }
  return nullptr;
}

std::unique_ptr<TagFile> TagFileCreate(const std::string& FileName, const std::string& TableName) {
  if (ExtensionOf(FileName) == ".CDX") {
    auto file = std::make_unique<CdxFile>();
    if (file->Create(FileName)) return file;
  }
  if (ExtensionOf(FileName) == ".MDX") {
    auto file = std::make_unique<MdxFile>();
    if (file->Create(FileName, TableName)) return file;
  }
  // Reached after a failed Create and for any other extension.
  return nullptr;
}
