/*
 * Generates a test table and, where it has a NOTES field, its memo file, in a dBase or Visual
 * FoxPro form. One seeded generator feeds every value in a fixed order, so the same options give
 * the same bytes, and an added or moved draw changes everything after it. Records are gathered in
 * a large buffer, while memos go out as they are made and the record keeps their block number. The
 * first free block is known only at the end and is then written into the memo file's start. Two
 * helpers read the record count and read a file through beforehand.
 */
#include "LargeTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// splitmix64: the same numbers on every platform and compiler.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t N) { return static_cast<uint32_t>(Next() % N); }
};

struct Field {
  const char* Name;
  char Type;
  uint8_t Length, Decimals;
};

// The record loop writes these fields by hand in this order and with these widths, so a change
// here needs the same change there. NOTES stands last so that a table without memos simply takes
// the first six.
constexpr Field Fields[] = {{"ID", 'N', 8, 0},     {"NAME", 'C', 30, 0},  {"CITY", 'C', 20, 0},
                            {"BORN", 'D', 8, 0},   {"SALARY", 'N', 10, 2}, {"ACTIVE", 'L', 1, 0},
                            {"NOTES", 'M', 10, 0}};

constexpr const char* Syllables[] = {"AN", "BER", "CA", "DO", "EL", "FIN", "GAR", "HOL", "IS", "JO",
                                     "KEL", "LAN", "MOR", "NOR", "OS", "PER", "QUI", "RO", "SAN",
                                     "TOR", "UL", "VAN", "WEN", "XA", "YOR", "ZEL", "BRA", "CHE",
                                     "DRI", "FLO", "GRE", "HAR", "KLA", "MEI", "PRA", "STE", "TRU",
                                     "WAL", "SCHU", "MAN"};
constexpr const char* FirstNames[] = {"ANNA", "BEN", "CARLA", "DAVID", "EVA", "FRANK", "GRETA",
                                      "HUGO", "IDA", "JAN", "KARIN", "LEON", "MARIA", "NILS",
                                      "OLGA", "PAUL", "RUTH", "SVEN", "TINA", "UWE", "VERA",
                                      "WILLY", "XENIA", "YVES", "ZOE", "ALEX", "BRUNO", "CLARA",
                                      "DORA", "EMIL"};
constexpr const char* Cities[] = {"AMSTERDAM", "BERLIN", "CHICAGO", "DUBLIN", "EDINBURGH", "FLORENCE",
                                  "GENEVA", "HAMBURG", "ISTANBUL", "JOHANNESBURG", "KYOTO", "LISBON",
                                  "MADRID", "NAIROBI", "OSLO", "PRAGUE", "QUEBEC", "ROME", "SEVILLE",
                                  "TORONTO", "UTRECHT", "VIENNA", "WARSAW", "YORK", "ZURICH"};
constexpr const char* Words[] = {"the", "table", "record", "index", "memo", "field", "value", "date",
                                 "of", "and", "to", "a", "in", "is", "for", "with", "on", "report",
                                 "customer", "order", "payment", "account", "note", "review"};

template <std::size_t N>
const char* Pick(Random& R, const char* const (&List)[N]) {
  return List[R.Below(N)];
}

// Text into Dest, left-aligned and filled with blanks (the C field form).
void PutText(char* Dest, std::size_t Width, std::string_view Text) {
  std::memset(Dest, ' ', Width);
  std::memcpy(Dest, Text.data(), Text.size() < Width ? Text.size() : Width);
}

// Right-aligned decimal digits (the N field form).
void PutNumber(char* Dest, std::size_t Width, const char* Text) {
  // In a width of 8, 42 starts at offset 6. A number too wide for its field leaves it blank rather
  // than cut.
  const std::size_t n = std::strlen(Text);
  std::memset(Dest, ' ', Width);
  if (n <= Width) std::memcpy(Dest + Width - n, Text, n);
}

bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// A memo text of Length bytes: words and CR LF line ends.
std::string MemoText(Random& R, std::size_t Length) {
  // A line breaks once it has passed 60 characters. The last resize cuts to the exact length, and
  // a CR parted from its LF there becomes a full stop. Length must be at least 1, since back()
  // needs a character.
  std::string s;
  std::size_t line = 0;
  while (s.size() < Length) {
    const char* w = Pick(R, Words);
    if (line > 60) {
      s += "\r\n";
      line = 0;
    } else if (line > 0) {
      s += ' ';
      ++line;
    }
    s += w;
    line += std::strlen(w);
  }
  s.resize(Length);
  if (s.back() == '\r') s.back() = '.';
  return s;
}

// A failed write is remembered, not reported at once, so the record loop runs on and Close gives
// the verdict. The destructor closes the file on an early return; after Close the null pointer
// keeps it from closing twice.
class Output {
 public:
  explicit Output(const std::string& Path) : file_(std::fopen(Path.c_str(), "wb")) {}
  ~Output() {
    if (file_) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  bool Ok() const { return file_ && ok_; }
  void Write(const void* Data, std::size_t Size) {
    if (file_ && std::fwrite(Data, 1, Size, file_) != Size) ok_ = false;
  }
  // The file goes to stable storage before it is closed: the system's
  // write-back of a table just made (5 GB at 64,000,000 records) would
  // otherwise run on into the first timed runs and take the disk from them.
  bool Close() {
    // fflush comes first, because fsync reaches only what has left the stream's own buffer.
    const bool synced = file_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    ok_ = ok_ && synced;
    const bool closed = file_ && std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && ok_;
  }

 private:
  std::FILE* file_;
  bool ok_ = true;
};

}  // namespace

bool WriteLargeTable(const std::string& Path, const LargeTableOptions& Options) {
  Random r{Options.Seed};
  const bool fox = Options.VisualFoxPro;
  const bool four = Options.DbaseIV && !fox;
  // The dBase IV form has NOTES and a memo file even without WithMemo, but its notes stay blank,
  // as memos below is false for it. Visual FoxPro wins when both forms are asked for.
  const std::size_t fieldCount = Options.WithMemo || four ? 7 : 6;
  const bool memos = Options.WithMemo && !four;
  // Visual FoxPro: ID is an integer, NOTES a binary block number.
  auto length = [&](std::size_t I) -> uint8_t { return fox && (I == 0 || I == 6) ? 4 : Fields[I].Length; };
  // Starts at 1 for the deletion mark. All seven fields give 88 bytes, or 78 for Visual FoxPro,
  // whose ID and NOTES take 4 bytes each.
  std::size_t recordLength = 1;
  for (std::size_t i = 0; i < fieldCount; ++i) recordLength += length(i);
  const std::size_t headerLength = 32 + 32 * fieldCount + 1 + (fox ? 263 : 0);
  constexpr uint32_t FptBlock = 64;

  Output dbf(Path + ".DBF");
  std::unique_ptr<Output> dbt;
  if (fieldCount == 7) dbt = std::make_unique<Output>(Path + (fox ? ".FPT" : ".DBT"));
  if (!dbf.Ok() || (dbt && !dbt->Ok())) return false;

  std::vector<uint8_t> header(headerLength, 0);
  header[0] = fox ? 0x30 : four ? 0x8B : Options.WithMemo ? 0x83 : 0x03;
  header[1] = 124;  // 2024-01-01: a fixed date keeps the bytes the same on every run
  header[2] = 1;
  header[3] = 1;
  const uint32_t count = static_cast<uint32_t>(Options.Records);
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(count >> (8 * i));
  header[8] = static_cast<uint8_t>(headerLength);
  header[9] = static_cast<uint8_t>(headerLength >> 8);
  header[10] = static_cast<uint8_t>(recordLength);
  header[11] = static_cast<uint8_t>(recordLength >> 8);
  for (std::size_t i = 0; i < fieldCount; ++i) {
    uint8_t* d = &header[32 + 32 * i];
    std::memcpy(d, Fields[i].Name, std::strlen(Fields[i].Name));
    d[11] = static_cast<uint8_t>(fox && i == 0 ? 'I' : Fields[i].Type);
    d[16] = length(i);
    d[17] = Fields[i].Decimals;
  }
  // The end mark comes straight after the last field descriptor; in the Visual FoxPro form the 263
  // bytes after it stay zero.
  header[headerLength - 1 - (fox ? 263 : 0)] = 0x0D;
  dbf.Write(header.data(), header.size());

  // Blocks count from the file's start: the 512 bytes written first fill blocks 0 to 7 of 64
  // bytes, or block 0 of 512.
  uint32_t nextBlock = fox ? 512 / FptBlock : 1;
  if (dbt) {
    std::vector<uint8_t> block0(512, 0);  // NextFreeBlock is written at the end
    if (fox) block0[7] = FptBlock;        // the FPT's block size, big-endian
    if (four) block0[21] = 512 >> 8;      // dBase IV's block size, little-endian
    dbt->Write(block0.data(), block0.size());
  }

  constexpr std::size_t Chunk = 1 << 20;
  std::vector<char> out;
  // The buffer is below Chunk before each record is added, so this room is enough and it never has
  // to grow.
  out.reserve(Chunk + recordLength);
  std::vector<char> rec(recordLength);
  char number[64];
  std::string memo;
  for (int32_t n = 1; n <= Options.Records; ++n) {
    char* p = rec.data();
    *p++ = Options.WithDeleted && r.Below(10) == 0 ? '*' : ' ';
    if (fox) {
      for (int i = 0; i < 4; ++i) *p++ = static_cast<char>(static_cast<uint32_t>(n) >> (8 * i));
    } else {
      std::snprintf(number, sizeof number, "%d", n);
      PutNumber(p, 8, number);
      p += 8;
    }
    // At most three syllables of 4 letters, a comma, a blank and 5 letters: 19 characters, well
    // within the 30.
    std::string name;
    const int syllables = 2 + static_cast<int>(r.Below(2));
    for (int i = 0; i < syllables; ++i) name += Pick(r, Syllables);
    name += ", ";
    name += Pick(r, FirstNames);
    PutText(p, 30, name);
    p += 30;
    PutText(p, 20, Pick(r, Cities));
    p += 20;
    if (r.Below(100) == 0) {
      std::memset(p, ' ', 8);  // an empty date
    } else {
      const int year = 1940 + static_cast<int>(r.Below(66));
      const int month = 1 + static_cast<int>(r.Below(12));
      static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      const int last = Days[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
      const int day = 1 + static_cast<int>(r.Below(static_cast<uint32_t>(last)));
      std::snprintf(number, sizeof number, "%04d%02d%02d", year, month, day);
      std::memcpy(p, number, 8);
    }
    p += 8;
    // Counted in whole cents, so nothing is rounded: 100005 becomes 1000.05, and the largest value
    // is 99999.99.
    const uint32_t cents = 100000 + r.Below(9900000);
    std::snprintf(number, sizeof number, "%u.%02u", cents / 100, cents % 100);
    PutNumber(p, 10, number);
    p += 10;
    *p++ = r.Below(2) ? 'T' : 'F';
    if (dbt) {
      if (fox) {
        if (r.Below(10) < 3) {
          // FPT: type 1 (text) and the length, big-endian, then the text.
          const std::string text = MemoText(r, 100 + r.Below(1901));
          memo.assign(8, '\0');
          memo[3] = 1;
          for (int i = 0; i < 4; ++i) memo[4 + i] = static_cast<char>(text.size() >> (24 - 8 * i));
          memo += text;
          // Rounded up to whole blocks: a text of 200 bytes with its 8-byte head is 208, which
          // takes 4 blocks or 256 bytes.
          const std::size_t blocks = (memo.size() + FptBlock - 1) / FptBlock;
          memo.resize(blocks * FptBlock, '\0');
          dbt->Write(memo.data(), memo.size());
          for (int i = 0; i < 4; ++i) *p++ = static_cast<char>(nextBlock >> (8 * i));
          nextBlock += static_cast<uint32_t>(blocks);
        } else {
          std::memset(p, 0, 4);
        }
      } else if (memos && r.Below(10) < 3) {
        memo = MemoText(r, 100 + r.Below(1901));
        memo += "\x1A\x1A";
        // The two end marks count too: a text of 511 bytes makes 513 and so takes 2 blocks.
        const std::size_t blocks = (memo.size() + 511) / 512;
        memo.resize(blocks * 512, '\0');
        dbt->Write(memo.data(), memo.size());
        std::snprintf(number, sizeof number, "%u", nextBlock);
        PutNumber(p, 10, number);
        nextBlock += static_cast<uint32_t>(blocks);
      } else {
        std::memset(p, ' ', 10);
      }
    }
    out.insert(out.end(), rec.begin(), rec.end());
    if (out.size() >= Chunk) {
      dbf.Write(out.data(), out.size());
      out.clear();
    }
  }
  out.push_back(0x1A);
  dbf.Write(out.data(), out.size());
  bool ok = dbf.Close();
  if (dbt) {
    // Close stands before the && so that it runs even when the table itself has failed.
    ok = dbt->Close() && ok;
    // Block 0: the first free block, little-endian (big-endian in an FPT).
    std::FILE* f = std::fopen((Path + (fox ? ".FPT" : ".DBT")).c_str(), "r+b");
    uint8_t next[4];
    // Block 300 is written as 2C 01 00 00, in an FPT as 00 00 01 2C.
    for (int i = 0; i < 4; ++i) next[i] = static_cast<uint8_t>(nextBlock >> (fox ? 24 - 8 * i : 8 * i));
    ok = f && std::fwrite(next, 1, 4, f) == 4 && ok;
    if (f) ok = std::fclose(f) == 0 && ok;
  }
  return ok;
}

// The flag wins over the environment variable, that over Default, and the last of several flags
// counts. Flags that were used are taken out of Argv and Argc lowered; one whose value is not
// above 0 stays in place.
int32_t BenchRecordCount(int& Argc, char** Argv, int32_t Default) {
  int32_t records = Default;
  if (const char* env = std::getenv("ROVANA_BENCH_RECORDS"); env && std::atol(env) > 0)
    records = static_cast<int32_t>(std::atol(env));
  const std::string_view flag = "--records=";
  int kept = 1;
  for (int i = 1; i < Argc; ++i) {
    const std::string_view arg = Argv[i];
    if (arg.substr(0, flag.size()) == flag && std::atol(Argv[i] + flag.size()) > 0)
      records = static_cast<int32_t>(std::atol(Argv[i] + flag.size()));
    else
      Argv[kept++] = Argv[i];
  }
  Argc = kept;
  return records;
}

// Reads the file through and drops the data, so that the system can hold it in its cache. A file
// that does not open is passed over silently. The buffer is shared by all calls, so they must not
// overlap.
void WarmFile(const std::string& Path) {
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  if (!f) return;
  static char buffer[1 << 16];
  while (std::fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
  }
  std::fclose(f);
}
