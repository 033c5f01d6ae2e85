// The records the grid walks through: the table's own order (the master
// index's when one is active), or, while a sort or a filter is in force, a
// list of record numbers in memory made for it. The list is made once, when
// the order or the filter changes; walking it reads the records of a
// stretch of it ahead of the bar (RecordsAhead), so a move of the bar costs
// what it costs in the table's order. A record changed meanwhile keeps its
// place in the list until the list is made again.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/BrowseAhead.h"
#include "forms/BrowseMatch.h"
#include "forms/BrowseOrder.h"
#include "table/RecordCondition.h"

class dBaseFile;

class BrowseView {
 public:
  explicit BrowseView(dBaseFile& Table) : t_(Table) {}

  // As the table's RecordGet: a record number from 1, or a navigation code,
  // through the view.
  void Go(int32_t Code);
  // Where the current record stands in the view, to come back to with Seek.
  int64_t Place() const;
  void Seek(int64_t Place);

  bool Listed() const { return listed_; }
  // Records in the view.
  int64_t Count() const;

  // The sort in force: field (0: the table's order) and direction.
  int16_t SortField() const { return sortField_; }
  bool Descending() const { return descending_; }
  // F5's step on Field: ascending, descending, the table's order again. The
  // order is made with progress; false when it could not be.
  bool StepSort(int16_t Field);
  // Adds (or replaces) the filter of Match's field; false, nothing changed,
  // when no record would pass.
  bool AddFilter(std::unique_ptr<FieldMatch> Match);
  // The filter by expression (F6's X), held with the columns' filters; it
  // replaces the one in force. False, nothing changed, when no record would
  // pass.
  bool SetCondition(std::unique_ptr<RecordCondition> Condition);
  const RecordCondition* Condition() const { return condition_.get(); }
  void ClearFilters();  // the columns' filters and the expression's; F8's hiding stays
  bool Filtered() const { return !filters_.empty() || condition_ || hideDeleted_; }
  const std::vector<std::unique_ptr<FieldMatch>>& Filters() const { return filters_; }
  bool HideDeleted() const { return hideDeleted_; }
  // F8; false, nothing changed, when every record is deleted.
  bool SetHideDeleted(bool Hide);
  // Whether record N (its bytes) passes the filters in force.
  bool Passes(const uint8_t* Record, int32_t N) const;

  // The next record in the view (Forward) or the one before, from the
  // current one, that Match passes; false when there is none, the current
  // record then unchanged.
  bool Find(FieldMatch& Match, bool Forward);
  // Record N, when the view holds it.
  bool GoToRecord(int32_t N);

  // The master index back on the current record, as the table's own order
  // needs it after the grid (the record buffer is kept).
  void Settle();

 private:
  bool Rebuild();
  bool Indexed() const;  // the table's order is the master index's
  void Read(int32_t N);
  // The record at pos_ of the list shown, the bar going forward, back or
  // (both false) elsewhere.
  void ReadListed(bool Forward, bool Back);
  // One bit per record, set for those Test (or Match) passes (bit N - 1 for
  // record N).
  std::vector<uint64_t> Bits(const std::function<bool(const uint8_t*, int32_t)>& Test);
  std::vector<uint64_t> Bits(FieldMatch& Match);
  bool ListedFind(FieldMatch& Match, bool Forward);
  bool IndexFind(FieldMatch& Match, bool Forward);
  bool FileFind(FieldMatch& Match, bool Forward);
  void Restore(const std::vector<uint8_t>& Buffer, int32_t Number, bool Deleted);

  dBaseFile& t_;
  int16_t sortField_ = 0;
  bool descending_ = false;
  RecordList sorted_;  // every record in the sort's order
  std::vector<std::unique_ptr<FieldMatch>> filters_;
  // Tested on the program's thread only: a condition is evaluated by one
  // thread at a time.
  std::unique_ptr<RecordCondition> condition_;
  bool hideDeleted_ = false;
  bool listed_ = false;
  RecordList list_;  // the records that pass the filters, in the order in force
  int64_t pos_ = 0;  // of the current record in Shown()
  RecordsAhead ahead_;  // records of Shown() around pos_
  // What the grid walks when listed: the filtered list, or the sort's order
  // itself when nothing is filtered.
  const RecordList& Shown() const { return Filtered() ? list_ : sorted_; }
};
