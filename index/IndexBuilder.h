// A whole index file built from keys given in any order (each format's
// builder sorts them with NdxKeySorter and writes its tree from them). The
// new file is written beside the index file and put in place only when it
// is complete; see NdxBuilder.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/BufferedFile.h"

class IndexBuilder {
 public:
  virtual ~IndexBuilder() = default;
  // The key text of Record, as the index's KeyUpdate takes it; false once a
  // scratch transfer failed (reported).
  virtual bool Add(const std::string& KeyText, int32_t Record) = 0;
  // The same for key text given as Length bytes at Text.
  virtual bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) = 0;
  // A character key already KeyLength bytes long, as stored.
  virtual bool AddKey(const uint8_t* Key, int32_t Record) = 0;
  // Writes the file, puts it in place and opens it in the index; false, with
  // the old file untouched, when any step failed. With Aside, the new file is
  // left complete and synced under the name told in *Aside.
  virtual bool Finish(std::string* Aside = nullptr) = 0;
  // The index file the build replaces (links followed).
  virtual const std::string& Target() const = 0;
};

// The old file's permission bits, when there is one, go to the new file.
void KeepPermissions(const std::string& Old, BufferedFile& New);
// The new file at New (complete when Ok), made durable and put in place of Target
// (or, with Aside, left under its name, told there); false, reported, with
// New removed, when a step failed.
bool IndexFileInPlace(BufferedFile& New, bool Ok, const std::string& Target, std::string* Aside);
// Every work file a build of the index file Target may leave when it is
// killed, its new file first.
std::vector<std::string> IndexWorkFilesOf(const std::string& Target);
