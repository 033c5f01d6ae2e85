// A fast, deterministic generator of large dBase III tables for benchmarks,
// writing the DBF (and DBT) bytes directly.
//
// Fields: ID N(8) (the record number), NAME C(30), CITY C(20), BORN D,
// SALARY N(10,2), ACTIVE L, and with WithMemo a NOTES M(10) field whose memo
// (100 to 2000 bytes of text, lines ended by CR LF, the memo by 1Ah 1Ah) is
// filled on 30% of the records. WithDeleted marks 10% of the records deleted.
// VisualFoxPro writes the same records as a Visual FoxPro table (30h): ID an
// I field, NOTES a 4-byte binary block number into an FPT of 64-byte blocks,
// the 263-byte backlink after the field list. DbaseIV writes the records as
// a dBase IV table with a memo file (8Bh: the dBase IV form this program
// writes): NOTES M(10) blank in every record, the DBT its header block alone
// (WithMemo's memos are not written then).
#pragma once
#include <cstdint>
#include <string>

struct LargeTableOptions {
  int32_t Records = 1000000;
  bool WithMemo = false;
  bool WithDeleted = false;
  bool VisualFoxPro = false;
  bool DbaseIV = false;
  uint64_t Seed = 0x526F76616E61ULL;
};

// Writes Path + ".DBF" and, with a memo field, Path + ".DBT" (".FPT"). False when a
// file cannot be written.
bool WriteLargeTable(const std::string& Path, const LargeTableOptions& Options = {});

// The record count a benchmark uses: an argument --records=N (taken out of
// the argument list before the benchmark library sees it), else the
// environment variable ROVANA_BENCH_RECORDS, else Default.
int32_t BenchRecordCount(int& Argc, char** Argv, int32_t Default = 1000000);

// Reads the whole file once, so that the timed runs find it in the page cache.
void WarmFile(const std::string& Path);
