/*
 * Finds the dialect of a version byte by searching a constant table, so the pointers handed out
 * stay valid for the whole run.
 */
#include "table/Dialect.h"

namespace {

const Dialect Dialects[] = {
    {0x03, "dBase III", 32, 32, MemoKind::None, false, false},
    {0x83, "dBase III", 32, 32, MemoKind::Dbt3, false, false},
    {0x8B, "dBase IV", 32, 32, MemoKind::Dbt4, false, false},
    {0x7B, "dBase IV", 32, 32, MemoKind::Dbt4, false, false},
    {0xF5, "FoxPro", 32, 32, MemoKind::Fpt, false, false},
    {0xFB, "FoxBASE", 32, 32, MemoKind::Fpt, false, false},
    {0x30, "Visual FoxPro", 32, 32, MemoKind::Fpt, true, false},
    {0x31, "Visual FoxPro", 32, 32, MemoKind::Fpt, true, false},
    {0x32, "Visual FoxPro", 32, 32, MemoKind::Fpt, true, false},
    {0x04, "dBase 7", 68, 48, MemoKind::None, false, true},
    {0x8C, "dBase 7", 68, 48, MemoKind::Dbt4, false, true},
};

}  // namespace

const Dialect* DialectOf(uint8_t Version) {
  for (const Dialect& d : Dialects)
    if (d.Version == Version) return &d;
  return nullptr;
}

std::string Dialect::MemoExtension(const std::string& DataExtension) const {
  // Compared exactly: ".Dbf" counts as upper case.
  const bool lower = DataExtension == ".dbf";
  if (Memo == MemoKind::Fpt) return lower ? ".fpt" : ".FPT";
  // MemoKind::None ends here too, so Memo has to be asked first whether there is a memo file.
  return lower ? ".dbt" : ".DBT";
}
