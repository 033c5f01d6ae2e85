// make_demo DIR: writes the demo table DIR/DEMO.DBF with its memo file
// DEMO.DBT (forty members of a made-up walking club, some marked deleted) and
// the index DIR/DEMONAME.NDX on the NAME field. Each run starts afresh.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"

namespace {

// The program never creates tables; the generator writes the new, empty table
// itself and then fills it through the table object.
struct NewField {
  std::string Name;  // up to 10 characters
  char Type;         // C, N, D, L or M
  uint8_t Length;
  uint8_t Decimals = 0;
};

// Name is the path without extension; ".DBF" and ".DBT" are appended.
bool MakeEmptyTable(const std::string& Name, const std::vector<NewField>& Fields) {
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  bool memo = false;
  int recordLength = 1;
  for (const NewField& f : Fields) {
    memo = memo || f.Type == 'M';
    recordLength += f.Length;
  }
  // Header: version, date of last update (YY-1900, MM, DD), record count,
  // header length, record length, 20 reserved bytes; then one 32-byte
  // descriptor per field and the 0Dh terminator; then the end marker 1Ah.
  std::vector<uint8_t> header(32 + 32 * Fields.size() + 1, 0);
  header[0] = memo ? 0x83 : 0x03;
  header[1] = 91;
  header[2] = 1;
  header[3] = 1;
  PutLE16(&header[8], static_cast<uint16_t>(header.size()));
  PutLE16(&header[10], static_cast<uint16_t>(recordLength));
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    uint8_t* d = &header[32 + 32 * i];
    for (std::size_t k = 0; k < Fields[i].Name.size() && k < 10; ++k) d[k] = static_cast<uint8_t>(Fields[i].Name[k]);
    d[11] = static_cast<uint8_t>(Fields[i].Type);
    d[16] = Fields[i].Length;
    d[17] = Fields[i].Decimals;
  }
  header.back() = 0x0D;
  header.push_back(0x1A);
  File dbf(std::fopen((Name + ".DBF").c_str(), "wb"), std::fclose);
  if (!dbf || std::fwrite(header.data(), 1, header.size(), dbf.get()) != header.size()) return false;
  if (!memo) return true;
  // DBT block 0: the next free block (1) and zeros.
  uint8_t block[512] = {};
  PutLE32(block, 1);
  File dbt(std::fopen((Name + ".DBT").c_str(), "wb"), std::fclose);
  return dbt && std::fwrite(block, 1, sizeof block, dbt.get()) == sizeof block;
}

const char* const FirstNames[] = {"Ada",  "Bruno", "Cora", "Dag",  "Elin", "Fred", "Greta", "Hugo",
                                  "Ines", "Jonas", "Kari", "Leif", "Mona", "Nils", "Olga",  "Per"};
const char* const LastNames[] = {"Aalto", "Berg",  "Dahl",   "Eide",  "Fossum", "Holm",   "Lunde",
                                 "Moen",  "Nygard", "Rusten", "Strand", "Tveit", "Vik",   "Wold"};
const char* const Towns[] = {"Bergen", "Bodo", "Hamar", "Lillehammer", "Molde", "Roros", "Tromso", "Voss"};

const char* const Notes[] = {
    "Joined on the spring walk across the plateau and has come every year since.",
    "Prefers the long coastal routes. Brings a thermos of coffee for everyone at the halfway cairn, "
    "which has made the autumn outing rather popular.",
    "Asked for the winter programme to include a lantern walk.",
    "Leads the beginners' group on the first Sunday of the month.\rKeeps the club's first-aid kit.",
};

// Today's date for the header of the files written.
CalendarDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string Two(int N) { return (N < 10 ? "0" : "") + std::to_string(N); }

// A memo of one or more paragraphs ("\r" separates them) for the new record.
std::string StoreMemo(dBaseFile& Table, const std::string& Text) {
  Table.MemoGet(" ");  // no memo yet: the new one goes to the end of the file
  std::string paragraph;
  auto flush = [&] {
    LineNode* line = Table.MemoText.NewLine(static_cast<uint16_t>(Table.MemoText.LineWidth));
    line->Text = paragraph;
    line->LineEnd = HardReturn;
    paragraph.clear();
  };
  for (char c : Text) {
    if (c == '\r') {
      flush();
    } else {
      paragraph += c;
    }
  }
  flush();
  return Table.MemoPut();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "demo";
  HeadlessMachine machine;  // no screen or keyboard: only the clock is used
  machine->Date = Today();
  bool failed = false;
  SetErrorHandler([&failed](int16_t Code, const std::string& Text) {
    std::fprintf(stderr, "make_demo: error %d %s\n", Code, Text.c_str());
    failed = true;
  });

  const std::string name = dir + "/DEMO";
  if (!MakeEmptyTable(name, {{"NAME", 'C', 20},
                             {"TOWN", 'C', 12},
                             {"JOINED", 'D', 8},
                             {"ACTIVE", 'L', 1},
                             {"FEE", 'N', 7, 2},
                             {"WALKS", 'N', 4},
                             {"NOTES", 'M', 10}})) {
    std::fprintf(stderr, "make_demo: cannot write %s.DBF\n", name.c_str());
    return 1;
  }
  dBaseFile table(name);
  table.TableOpen();
  table.SetMemoWidth(72);
  for (int i = 0; i < 40; ++i) {
    table.RecordBlank();
    table.FieldPutN(1, std::string(FirstNames[(i * 7) % 16]) + " " + LastNames[(i * 5) % 14]);
    table.FieldPutN(2, Towns[(i * 3) % 8]);
    if (i % 11 != 10) table.FieldPutN(3, std::to_string(1978 + i % 40) + Two(1 + i % 12) + Two(1 + (i * 13) % 28));
    table.FieldPutN(4, i % 4 == 3 ? "F" : "T");
    table.NumberPutN(5, 150 + (i % 6) * 37.5);
    table.NumberPutN(6, (i * 17) % 90);
    if (i % 3 == 0) table.FieldPutN(7, StoreMemo(table, Notes[(i / 3) % 4]));
    table.RecordAppend();
    if (i % 9 == 4) table.RecordDelete();
  }
  table.IndexOn(dir + "/DEMONAME", "NAME");
  const bool indexed = table.IndexActive;
  table.TableClose();
  if (failed) return 1;
  std::printf("make_demo: wrote %s.DBF, %s.DBT", name.c_str(), name.c_str());
  if (indexed) std::printf(", %s/DEMONAME.NDX", dir.c_str());
  std::printf("\n");
  return 0;
}
