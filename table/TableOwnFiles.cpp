/*
 * Gathers the names of the files a table uses, and checks a proposed index file against them; an
 * empty answer from that check means no refusal.
 */
#include "table/TableOwnFiles.h"

#include "files/OutputTarget.h"
#include "files/PlatformFile.h"
#include "index/IndexFiles.h"
#include "index/TableIndex.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"

std::vector<std::string> TableOwnFiles(const dBaseFile& T, bool Companions) {
  std::vector<std::string> files{ResolveExisting(T.FileName)};
  if (T.HasMemo) files.push_back(ResolveExisting(T.MemoFile.Name));
  for (const auto& index : T.IndexList)
    if (index && !index->FileName().empty()) files.push_back(ResolveExisting(index->FileName()));
  if (T.Structural) files.push_back(ResolveExisting(T.Structural->FileName()));
  // These are added by name alone, whether or not they are attached or exist.
  if (Companions) {
    const std::string& name = T.FileName;
    const std::size_t dot = name.rfind('.');
    // A dot in the directory part starts no extension: in "data.d/people" the last dot is at 4,
    // inside the directory, so the whole name is the stem.
    const std::string stem = dot == std::string::npos || dot < DirectoryOf(name).size() ? name : name.substr(0, dot);
    for (const char* extension : {".DBT", ".FPT", ".NDX", ".MDX", ".CDX", ".IDX", ".NTX", ".CPG"})
      files.push_back(ResolveExisting(stem + extension));
  }
  return files;
}

std::string IndexFileRefusal(const dBaseFile& T, const std::string& IndexName) {
  // Never over the table's data or memo file; never into a FIFO or device,
  // as an index is read back at random places.
  const std::string file = ResolveExisting(IndexFileOf(IndexName));
  // Without companions, an index file merely lying beside the table is not counted as its own.
  const OutputTarget target = ChooseOutputTarget(file, TableOwnFiles(T, false), false);
  if (target.How != OutputTarget::Way::Refused) return {};
  return BaseNameOf(file) + ": not written: it " + target.Problem;
}
