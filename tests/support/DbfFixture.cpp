/*
 * Builds a table file and a memo file of 512-byte blocks as byte strings and writes them out for
 * tests. Bytes appends Records just as they are, so they should come from Row with the same
 * Fields, or their length would differ from the one in the header. Numbers are stored low byte
 * first.
 */
#include "support/DbfFixture.h"

#include <cstring>

#include "support/TempDir.h"

namespace {
void Le16(std::string& s, std::size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Le32(std::string& s, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

int DbfFixture::RecordLength() const {
  // Starts at 1 for the deletion flag, so fields of 10 and 5 give 16.
  int length = 1;
  for (const auto& f : Fields) length += f.Length;
  return length;
}

std::string DbfFixture::Row(const std::vector<std::string>& Values, bool Deleted) const {
  std::string row(1, Deleted ? '*' : ' ');
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const FieldSpec& f = Fields[i];
    std::string v = i < Values.size() ? Values[i] : std::string();
    if (v.size() > f.Length) v.resize(f.Length);
    const std::string pad(f.Length - v.size(), ' ');
    // Types N, F and M are set to the right: "42" in a width of 5 gets three blanks before it.
    row += (f.Type == 'N' || f.Type == 'F' || f.Type == 'M') ? pad + v : v + pad;
  }
  return row;
}

std::string DbfFixture::Bytes() const {
  std::string s(32, '\0');
  s[0] = static_cast<char>(Version);
  s[1] = static_cast<char>(Year);
  s[2] = static_cast<char>(Month);
  s[3] = static_cast<char>(Day);
  Le32(s, 4, static_cast<uint32_t>(Records.size()));
  Le16(s, 8, static_cast<uint16_t>(HeaderLength()));
  Le16(s, 10, static_cast<uint16_t>(RecordLength()));
  uint32_t offset = 1;
  for (const auto& f : Fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.Name.data(), f.Name.size() < 11 ? f.Name.size() : 11);
    d[11] = f.Type;
    Le32(d, 12, offset);
    d[16] = static_cast<char>(f.Length);
    d[17] = static_cast<char>(f.Decimals);
    s += d;
    offset += f.Length;
  }
  s += '\x0D';
  for (const auto& r : Records) s += r;
  s += '\x1A';
  return s;
}

void DbfFixture::Write(const std::string& Path) const { WriteFileBytes(Path, Bytes()); }

std::vector<int32_t> WriteDbt(const std::string& Path, const std::vector<std::string>& Memos) {
  std::string file(512, '\0');
  std::vector<int32_t> blocks;
  for (const auto& m : Memos) {
    // Taken before the memo is appended; block 0 is the header, so the first memo gets 1.
    blocks.push_back(static_cast<int32_t>(file.size() / 512));
    std::string bytes = m;
    // Rounds up to whole blocks: 600 bytes give (600 + 511) / 512 = 2 blocks, 1024 bytes.
    bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
    file += bytes;
  }
  Le32(file, 0, static_cast<uint32_t>(file.size() / 512));
  WriteFileBytes(Path, file);
  return blocks;
}

std::string MemoBytes(const std::vector<std::string>& Lines) {
  std::string s;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i) s += "\r\n";
    s += Lines[i];
  }
  return s + "\x1A\x1A";
}
