// A new, empty dBase III table made from a list of field descriptions: the
// DBF (version 03h, or 83h with a DBT when a field is M), and for a memo
// field the DBT with its header block. The structure is checked against the
// format's limits first, with a message that names the field and the limit.
//
// The files are made so that no existing file is ever touched and an
// interruption never leaves a table that looks whole but is not: each name is
// first taken by creating the file exclusively (an existing file or link of
// that name, in any case of its letters, refuses the creation), then the
// file's bytes are written to a work file beside it, put on stable storage,
// and renamed over the empty file that holds the name. The DBT goes in before
// the DBF, so a DBF with memo fields always finds its DBT.
//
// dBase III limits, checked by CheckFieldList:
//   name       1 to 10 characters: a letter, then letters, digits or "_";
//              stored in upper case; no two alike whatever their case
//   C          width 1 to 254, no decimals
//   N          width 1 to 19, decimals 0 to 15 and, when there are any,
//              at most the width less 2 (room for a digit and the point)
//   D, L, M    widths 8, 1, 10 (given or not), no decimals
//   fields     1 to 128; record length (deletion flag included) up to 4000
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct FieldDefinition {
  std::string Name;
  char Type = 'C';
  int Length = 0;    // 0 for D, L, M: the type's fixed width is taken
  int Decimals = 0;
};

namespace TableLimits {
constexpr int MaxFields = 128;
constexpr int MaxRecordLength = 4000;  // the deletion flag included
constexpr int MaxNameLength = 10;
constexpr int MaxCharacterWidth = 254;
constexpr int MaxNumericWidth = 19;
constexpr int MaxNumericDecimals = 15;
}  // namespace TableLimits

// The width a type always has (D 8, L 1, M 10); 0 for C and N, whose width
// is chosen, and for letters that are no dBase III type.
int FixedWidthOf(char Type);

// A structure written as text, fields separated by commas:
//   NAME C(30), AGE N(3,0), BORN D, ACTIVE L, NOTES M, PRICE N(8,2), CODE C
// A type letter in either case; C without a width is C(10), N without one
// N(10,0); N(5) has no decimals. False with Problem ("field 2: ...") when
// the text cannot be read; the limits are for CheckFieldList.
bool ParseFieldList(const std::string& Text, std::vector<FieldDefinition>& Fields, std::string& Problem);

// Empty when a table of these fields can be made, else the first problem,
// naming the field: "AGE: N width 25 is more than 19".
std::string CheckFieldList(const std::vector<FieldDefinition>& Fields);

// The language driver byte (header byte 29) that stands for a code page
// (CP437 01h, CP850 02h, CP1252 03h, ... as TableCodePage.h reads them);
// 0 for a page that has none (UTF-8 among them).
uint8_t LanguageDriverFor(const std::string& PageName);

// The header of a dBase III table of these fields (already checked), up to
// and including the 0Dh terminator: version, date, RecordCount, header and
// record lengths, language driver, the descriptors with names in upper case.
std::string TableHeaderBytes(const std::vector<FieldDefinition>& Fields, uint8_t LanguageDriver, CalendarDate Date,
                             uint32_t RecordCount = 0);
// Block 0 of a new, empty DBT: the next free block is 1.
std::string EmptyMemoFileBytes();
// True when a field is M: the table has a DBT.
bool HasMemoField(const std::vector<FieldDefinition>& Fields);

struct TableCreateResult {
  bool Created = false;
  std::string Problem;   // why not, naming the file or the field
  std::string DataPath;  // the files made (MemoPath empty without a memo field)
  std::string MemoPath;
};

// Makes the table Name + Extension (the name without extension, as the table
// object takes it; the DBT's extension in the case of the DBF's) with the
// fields checked by CheckFieldList, dated today. Nothing is left behind
// when it fails.
TableCreateResult TableCreate(const std::string& Name, const std::vector<FieldDefinition>& Fields,
                              uint8_t LanguageDriver = 0, const std::string& Extension = ".DBF");
