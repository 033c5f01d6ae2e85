// A table's files replaced as one: the data file, its memo file and every
// index file that describes them change together, or none does. Each new
// file is written beside the file it replaces (the file a link leads to),
// complete and on stable storage, before the switch begins:
//   1. a journal beside the table's data file names every file of the
//      switch; it is written and synced (from here on the switch is done
//      at the latest by the next open of the table)
//   2. each live file is renamed to its backup (*.pack-backup)
//   3. each new file is renamed to the live name
//   4. the backups are removed, then the journal
// A failed rename is undone at once (3, then 2, back the way they came) and
// the journal removed: the old files stand. An interruption anywhere after
// the journal is whole is completed by SwitchRecover at the next open: every
// new file still under its new name goes in, the backups and the journal go.
// A journal that is not whole (the program died writing it) means no file
// was renamed yet: it is removed and the old files stand. Where the new
// files' names cannot be known at the open (an index's), a journal in a
// first state ("prepare", SwitchPrepare) names them before they are made:
// such a journal found at the open means they go, the old files stand.
//
// A switch of one file with no other file beside it is one rename, which the
// system makes whole by itself: no journal.
#pragma once
#include <string>
#include <vector>

struct SwitchFile {
  std::string Live;  // the file as the table names it, links followed
  std::string New;   // its new version beside it; empty: Live is removed by the switch
};

inline constexpr const char* SwitchJournalSuffix = ".switch";

// The journal of the table whose (real) data file is Data.
std::string SwitchJournalOf(const std::string& Data);

// Before new files are made whose names the open of the table could not
// guess (an index's, beside it): the journal written in its first state,
// naming them and the Work files their making may leave, so that an
// interruption before the switch leaves none of them behind. False after
// the report.
bool SwitchPrepare(const std::string& Data, const std::vector<SwitchFile>& Files,
                   const std::vector<std::string>& Work = {});
// A switch given up before it began: every new file and work file removed,
// and the journal.
void SwitchAbandon(const std::string& Data, const std::vector<SwitchFile>& Files,
                   const std::vector<std::string>& Work = {});
// Steps 1 to 4 for Files; Data is the table's real data file; the Work files
// are removed at the end. True when the new files are in place. A failure
// is reported; the old files then stand, the new and work files removed (or,
// when even the undo failed, the new ones stand after SwitchRecover).
bool SwitchFiles(const std::string& Data, const std::vector<SwitchFile>& Files,
                 const std::vector<std::string>& Work = {});

// Run with the table's lock held, before it is read: completes a switch
// whose journal is whole, removes one that is not. False when there was no
// journal.
bool SwitchRecover(const std::string& Data);
