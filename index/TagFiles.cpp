#include "index/TagFiles.h"

#include "util/Strings.h"

namespace {
std::string ExtensionOf(const std::string& Name) {
  return Name.size() > 4 ? UpperCase(Name.substr(Name.size() - 4)) : std::string();
}
}  // namespace

bool IsTagFileName(const std::string& Name) {
  const std::string extension = ExtensionOf(Name);
  return extension == ".CDX" || extension == ".MDX";
}

std::unique_ptr<TagFile> TagFileOpen(const std::string& FileName) {
  (void)FileName;
  return nullptr;
}

std::unique_ptr<TagFile> TagFileCreate(const std::string& FileName, const std::string& TableName) {
  (void)FileName;
  (void)TableName;
  return nullptr;
}
