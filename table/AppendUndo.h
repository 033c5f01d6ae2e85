// An append of many records (an import) that is taken back whole when it
// does not finish: after a failure, at a stop, or at the next open after the
// program died. Before the first byte is appended, an undo file beside the
// table's data file (synced) keeps what the append changes:
//   - the data file's size, its first 32 header bytes (count, date) and the
//     bytes from the first appended record's place to its end (the end
//     marker, whatever followed it);
//   - the memo file's size and its header block (the next free block): new
//     memos only ever go past its end;
//   - for each attached index a copy of the whole file (an index is changed
//     page by page anywhere), synced beside it. The undo file names the
//     copies before they are made and says when they are whole (each change
//     of it a rename): until then nothing is appended, and the next open
//     only removes them.
// Taking back writes those bytes again, cuts the files to their old sizes and
// renames each copy over its index: the files are byte for byte as before.
// Each step may be done twice; the undo file goes last. The append stands
// once its files are synced and the undo file says so (then the copies and
// the undo file go, at the latest at the next open).
#pragma once
#include <memory>
#include <string>
#include <vector>

class dBaseFile;
struct UndoPlanHolder;

inline constexpr const char* AppendUndoSuffix = ".append-undo";

class AppendUndo {
 public:
  // Keeps what an append to the open table T (its indexes attached) will
  // change. False after the report when it could not: nothing of the table
  // has changed then.
  bool Begin(dBaseFile& T);
  // The append done: the header and the indexes written (the indexes are
  // closed; a failure is reported), then Commit: every file synced, the
  // undo file removed. False after the report when a step failed before the
  // undo file went: then take it back.
  void Settle(dBaseFile& T);
  bool Commit();
  // Takes the append back: the table's files and indexes closed (its lock
  // stays until TableClose, which then writes nothing), each file as it was.
  // False after the report when a step failed: the undo file stays and the
  // next open of the table finishes it.
  bool Undo(dBaseFile& T);

 private:
  std::string undoFile_;
  std::shared_ptr<UndoPlanHolder> plan_;
  std::vector<std::string> files_;  // the files the append changed
};

// Run with the table's lock held, before it is read (Data: its real data
// file): an append that was interrupted is taken back; an undo file that is
// not whole (the program died writing it, before the append began) is
// removed.
void AppendUndoRecover(const std::string& Data);
