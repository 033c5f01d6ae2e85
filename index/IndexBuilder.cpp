// The steps every index build ends with: the new file made durable and put
// in place of the old one.
#include "index/IndexBuilder.h"

#include "files/PlatformFile.h"
#include "index/NdxBuilder.h"
#include "index/NdxKeySorter.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

void KeepPermissions(const std::string& Old, BufferedFile& New) {
  int handle = -1;
  if (!TheFileEnv().Exists(Old) || TheFileEnv().Open(Old, OpenKind::Existing, handle) != 0) return;
  TheFileEnv().CopyPermissions(handle, New.Handle);
  TheFileEnv().Close(handle);
}

bool IndexFileInPlace(BufferedFile& File, bool Ok, const std::string& Target, std::string* Aside) {
  if (Ok) {
    KeepPermissions(Target, File);
    Ok = FileSync(File);
  }
  FileClose(File);
  if (!Ok) {
    TheFileEnv().Remove(File.Path);
    return false;
  }
  if (Aside) {
    *Aside = File.Path;
    return true;
  }
  // A refused rename is reported and the build given up, the old file in
  // place: the program goes on (a failed rename elsewhere ends it).
  if (const int code = TheFileEnv().Rename(File.Path, Target); code != 0) {
    ReportError(static_cast<int16_t>(code), Capped(Target, 64));
    TheFileEnv().Remove(File.Path);
    return false;
  }
  return true;
}

std::vector<std::string> IndexWorkFilesOf(const std::string& Target) {
  std::vector<std::string> files = {SideName(Target, NdxBuildSuffix)};
  for (const std::string& scratch : NdxKeySorter::ScratchPathsOf(SideName(Target, NdxSortSuffix))) files.push_back(scratch);
  return files;
}
