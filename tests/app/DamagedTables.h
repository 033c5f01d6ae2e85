// Tables whose header and files disagree, made from one sound table t.dbf
// (NAME C8, AGE N3, NOTES M10; six records, three of them with memos, one
// marked deleted) and its t.dbt: each kind of damage alone, and every two
// kinds that touch different parts of the files.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/DbfFixture.h"
#include "support/TempDir.h"

namespace Damaged {

constexpr int Records = 6;

struct Files {
  std::string Dbf, Dbt;
  bool HasDbt = true;
};

struct Kind {
  const char* What;
  int Group;              // kinds of one group touch the same bytes
  const char* Phrase;     // what the message at open says of it
  bool Mendable;          // --repair mends it
  std::function<void(Files&)> Damage;
};

inline DbfFixture Sound(std::vector<int32_t>& Blocks) {
  DbfFixture f;
  f.Version = 0x83;
  f.Fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}, {"NOTES", 'M', 10}};
  const char* names[] = {"Ann", "Bob", "Cid", "Dora", "Eve", "Finn"};
  for (int i = 0; i < Records; ++i) {
    const std::string memo = i % 2 == 0 ? std::to_string(Blocks[static_cast<std::size_t>(i / 2)]) : "";
    f.Add({names[i], std::to_string(20 + i), memo}, i == 3);
  }
  return f;
}

inline void SetLE32(std::string& Bytes, std::size_t At, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Bytes[At + static_cast<std::size_t>(i)] = static_cast<char>(Value >> (8 * i));
}

inline const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"count lower", 0, "the header says 4 records, the file holds 6", true,
       [](Files& F) { SetLE32(F.Dbf, 4, 4); }},
      {"count higher", 0, "the header says 9 records, the file holds 6", true,
       [](Files& F) { SetLE32(F.Dbf, 4, 9); }},
      {"bytes in place of the marker", 1, "a partial record of 5 bytes ends the file", true,
       [](Files& F) { F.Dbf.back() = 'j'; F.Dbf += "unk!"; }},
      {"partial record", 1, "a partial record of 7 bytes ends the file", true,
       [](Files& F) { F.Dbf.back() = ' '; F.Dbf += "Gus   "; }},
      {"no terminator", 2, "its field list has no 0Dh terminator", true,
       [](Files& F) { F.Dbf[32 + 3 * 32] = ' '; }},
      {"next free block inside", 3, "the memo file's next free block 1 lies inside its 4 used blocks", true,
       [](Files& F) { SetLE32(F.Dbt, 0, 1); }},
      {"memo file missing", 3, "its memo file t.dbt is missing", false, [](Files& F) { F.HasDbt = false; }},
  };
  return kinds;
}

struct Case {
  std::string What;
  std::vector<const Kind*> Kinds;
  bool Mendable() const {
    return std::all_of(Kinds.begin(), Kinds.end(), [](const Kind* K) { return K->Mendable; });
  }
};

// Each kind, then each two of different groups.
inline std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto& k = Kinds();
  for (const Kind& one : k) cases.push_back({one.What, {&one}});
  for (std::size_t i = 0; i < k.size(); ++i)
    for (std::size_t j = i + 1; j < k.size(); ++j)
      if (k[i].Group != k[j].Group) cases.push_back({std::string(k[i].What) + " + " + k[j].What, {&k[i], &k[j]}});
  return cases;
}

// The sound files, then the case's damage, written into Dir as t.dbf and
// t.dbt; the files as written.
inline Files Make(const TempDir& Dir, const Case& C) {
  std::vector<int32_t> blocks = WriteDbt(Dir.Path("t.dbt"), {MemoBytes({"first memo"}), MemoBytes({"second", "memo"}),
                                                             MemoBytes({"third memo"})});
  Files f{Sound(blocks).Bytes(), ReadFileBytes(Dir.Path("t.dbt"))};
  for (const Kind* kind : C.Kinds) kind->Damage(f);
  WriteFileBytes(Dir.Path("t.dbf"), f.Dbf);
  if (f.HasDbt) WriteFileBytes(Dir.Path("t.dbt"), f.Dbt);
  else ::unlink(Dir.Path("t.dbt").c_str());
  return f;
}

}  // namespace Damaged
