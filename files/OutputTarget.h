// Where a file written by name goes (an export's FILE, an index being made):
// one decision for every verb that writes a named output file.
//
//   what stands at the name            what is done
//   nothing                            a new file, put in place once complete
//   a regular file, or a link to one   replaced once complete; a link stays a
//                                      link, the file it leads to is replaced
//   a FIFO or a character device       written into, never replaced (a
//                                      stream output); refused otherwise
//   a file of the open table           refused
//   a file the user may not write      refused (by its permission bits, so
//                                      for root too)
//   a folder, a block device, a        refused, its kind named
//   socket, a link leading nowhere
//
// The table's files are compared by device and inode, so a link, a hard link
// or a name that differs only in case is caught as well as the name itself.
#pragma once
#include <string>
#include <vector>

struct OutputTarget {
  enum class Way { Replace, WriteInto, Refused };
  Way How = Way::Refused;
  // Replace: the file a complete work file is renamed over (links followed);
  // WriteInto: the FIFO or device to open for writing.
  std::string Path;
  // Refused: why, as a phrase after the name ("is a folder").
  std::string Problem;
};

// Stream is true when the output can go into a FIFO or a device as it is
// made; false for a file that is read back at random places (an index).
// Keep lists the paths of the open table's files, never written over.
OutputTarget ChooseOutputTarget(const std::string& Path, const std::vector<std::string>& Keep, bool Stream);

// Standard output checked as a name is: why it may not be written (it is
// one of Keep, as `>> T.DBF` makes it), or empty.
std::string StandardOutputProblem(const std::vector<std::string>& Keep);

// Opens a WriteInto target for writing: a FIFO without a reader waits for one,
// as any writer into a FIFO does. Returns the descriptor, or -1 with errno set
// (EINVAL when something other than a FIFO or device now stands there).
int OpenWriteInto(const std::string& Path);
