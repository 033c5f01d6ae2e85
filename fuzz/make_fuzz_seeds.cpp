// make_fuzz_seeds DIR: writes the seed corpus of every fuzz target into
// DIR/<target>/, made by the program's own generators: the benchmark table
// generator, the engine's memo store and its index build.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "IndexTable.h"
#include "LargeTable.h"
#include "files/PlatformFile.h"
#include "index/IdxBuilder.h"
#include "index/IdxIndex.h"
#include "index/TagFiles.h"
#include "table/KeyExpression.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

std::string Text(const std::vector<uint8_t>& Bytes) { return {Bytes.begin(), Bytes.end()}; }

struct Seeds {
  std::string root;
  int written = 0;
  void Put(const std::string& Target, const std::string& Name, const std::string& Bytes) {
    std::filesystem::create_directories(root + "/" + Target);
    if (FuzzWriteFile(root + "/" + Target + "/" + Name, Bytes)) ++written;
  }
};

// A memo stored by the engine from lines given with their line ends.
void StoreMemo(dBaseFile& Table, const std::vector<std::pair<std::string, uint8_t>>& Lines) {
  Table.MemoGet(" ");
  for (const auto& [text, end] : Lines) {
    LineNode* line = Table.MemoText.NewLine(static_cast<uint16_t>(Table.MemoText.LineWidth));
    line->Text = text;
    line->LineEnd = end;
  }
  Table.FieldPutN(7, Table.MemoPut());
}

// Every other name moved away and back through the table's writes, which
// keep its indexes: the keys as built, the pages not.
void MoveNames(dBaseFile& Table) {
  std::vector<std::string> names;
  for (int32_t n = 1; n <= Table.RecordCount; n += 2) {
    Table.RecordGet(n);
    names.push_back(Table.FieldGetN(1));
    Table.FieldPutN(1, n % 4 == 1 ? "" : "Moved" + std::to_string(n));
    Table.RecordPut(n);
  }
  for (int32_t n = 1; n <= Table.RecordCount; n += 2) {
    Table.RecordGet(n);
    Table.FieldPutN(1, names[static_cast<std::size_t>(n / 2)]);
    Table.RecordPut(n);
  }
}

// The tags of a structural index seed: every key type, a FOR condition, a
// descending, a unique and (where the format has them) a candidate tag.
std::vector<TagInfo> StructuralSeedTags(bool Candidates) {
  const auto tag = [](const char* Name, const char* Expression) {
    TagInfo info;
    info.Name = Name;
    info.Expression = Expression;
    return info;
  };
  std::vector<TagInfo> tags{tag("NAME", "NAME"),         tag("ID", "ID"),           tag("BORN", "BORN"),
                            tag("PAY", "PAY"),           tag("OKPLACE", "CITY+NAME"), tag("UPDOWN", "UPPER(NAME)"),
                            tag("CITY", "CITY"),         tag("KEYS", "STR(ID,5)+DTOS(BORN)")};
  tags[4].Condition = "OK";
  tags[5].Descending = true;
  tags[6].Unique = true;
  if (Candidates) tags[1].Candidate = true;
  return tags;
}

// An empty IDX of the older, non-compact form at Name: a build there keeps
// the form the file has.
void LayNonCompactIdx(dBaseFile& Table, const std::string& Name, const std::string& Expression) {
  char letter = 'C';
  std::string why;
  const int16_t length = IdxKeyShape(Table, Expression, letter, why);
  if (length == 0) return;
  IdxIndex x;
  x.SetValueType(letter);
  x.KeyLength = length;
  IdxBuilder build(x, Name, Expression, length, 0);
  build.Finish();
  x.Close();
}

// The character tags of the tag file seeds: plain, with a FOR condition,
// descending, unique.
std::vector<TagInfo> SeedTags() {
  const auto tag = [](const char* Name, const char* Expression, int16_t Length) {
    TagInfo info;
    info.Name = Name;
    info.Expression = Expression;
    info.KeyLength = Length;
    return info;
  };
  std::vector<TagInfo> tags{tag("NAME", "NAME", 12), tag("PLACE", "CITY+NAME", 20), tag("UPNAME", "UPPER(NAME)", 12),
                            tag("NAMEDOWN", "NAME", 12), tag("CITY", "CITY", 8)};
  tags[2].Condition = "OK";
  tags[3].Descending = true;
  tags[4].Unique = true;
  return tags;
}

// A tag file at File holding SeedTags built from Table's records (the FOR
// condition's records only; a unique tag's first record of each key).
bool BuildTagFile(dBaseFile& Table, const std::string& File) {
  std::unique_ptr<TagFile> file = TagFileCreate(File, "T");
  if (!file) return false;
  for (const TagInfo& info : SeedTags()) {
    std::unique_ptr<IndexBuilder> build = file->BuildTag(info, Table.RecordCount);
    if (!build) return false;
    char type = 'C';
    std::set<std::string> held;
    for (int32_t n = 1; n <= Table.RecordCount; ++n) {
      Table.RecordGet(n);
      if (!info.Condition.empty() && TrimRight(Table.KeyEvaluate(info.Condition, type)) != "T") continue;
      const std::string key = Table.KeyEvaluate(info.Expression, type);
      if (info.Unique && !held.insert(key).second) continue;
      if (!build->Add(key, n)) return false;
    }
    if (!build->Finish()) return false;
  }
  file->Close();
  return true;
}

// Every other record's key in every tag moved away and back through the
// tags' own updates: the keys as built, the pages not.
void MoveTagKeys(dBaseFile& Table, const std::string& File) {
  std::unique_ptr<TagFile> file = TagFileOpen(File);
  if (!file) return;
  const std::vector<TagInfo> tags = file->Tags();
  for (const TagInfo& info : tags) {
    std::unique_ptr<TableIndex> x = file->OpenTag(info.Name);
    if (!x) continue;
    for (int32_t n = 1; n <= Table.RecordCount; n += 2) {
      Table.RecordGet(n);
      const std::string key = Table.IndexKey(*x);
      if (!x->GotoRecord(n, key)) continue;
      Table.FieldPutN(1, "Moved" + std::to_string(n));
      const std::string moved = Table.IndexKey(*x);
      x->KeyUpdate(moved, n, n);
      x->GotoRecord(n, moved);
      x->KeyUpdate(key, n, n);
    }
    x->Close();
  }
  file->Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  Seeds seeds{argv[1]};
  const std::string work = FuzzScratch();

  // Tables: with and without memos and deleted records, small and larger.
  struct Shape {
    const char* name;
    int32_t records;
    bool memo, deleted;
  };
  for (const Shape& s : {Shape{"plain5", 5, false, false}, Shape{"plain40", 40, false, true},
                         Shape{"memo8", 8, true, true}, Shape{"memo30", 30, true, false}}) {
    LargeTableOptions options;
    options.Records = s.records;
    options.WithMemo = s.memo;
    options.WithDeleted = s.deleted;
    const std::string base = work + s.name;
    if (!WriteLargeTable(base, options)) return 1;
    const std::string both = FuzzJoin(Text(FuzzReadFile(base + ".DBF")), Text(FuzzReadFile(base + ".DBT")));
    seeds.Put("table", s.name, both);
    seeds.Put("pack", s.name, both);
    if (s.memo) seeds.Put("memo", s.name, "\x02" + Text(FuzzReadFile(base + ".DBT")).substr(512));
  }

  // The same records as a Visual FoxPro table with its FPT.
  {
    LargeTableOptions options;
    options.Records = 8;
    options.WithMemo = true;
    options.WithDeleted = true;
    options.VisualFoxPro = true;
    const std::string base = work + "vfp8";
    if (!WriteLargeTable(base, options)) return 1;
    const std::string fpt = Text(FuzzReadFile(base + ".FPT"));
    const std::string both = FuzzJoin(Text(FuzzReadFile(base + ".DBF")), fpt);
    seeds.Put("table", "vfp8", both);
    seeds.Put("pack", "vfp8", both);
    seeds.Put("memo", "fpt8", "\x32" + fpt.substr(512));  // bits 4 and 5: the FPT layout
  }

  // Memos stored by the engine: wrapped paragraphs, hyphens and blank runs
  // near the margin, blank lines at the end, lone line feeds.
  {
    LargeTableOptions options;
    options.Records = 1;
    options.WithMemo = true;
    const std::string base = work + "memos";
    if (!WriteLargeTable(base, options)) return 1;
    dBaseFile table(base);
    table.SetMemoWidth(72);
    table.TableOpen();
    table.RecordGet(1);
    const std::string words = "A well-known walk along the ridge, then down to the lake where the boats are kept.";
    StoreMemo(table, {{words + " " + words + " " + words, HardReturn}, {"", HardReturn}, {"", HardReturn}});
    StoreMemo(table, {{std::string(71, 'x') + " well-known", HardReturn}, {std::string(72, 'y') + "    z", HardReturn}});
    StoreMemo(table, {{"first line", 0x0A}, {"second line", HardReturn}, {std::string(150, 'w'), HardReturn}});
    table.TableClose();
    const std::string dbt = Text(FuzzReadFile(base + ".DBT"));
    for (int second = 0; second < 3; ++second)
      seeds.Put("memo", "stored" + std::to_string(second), std::string(1, static_cast<char>(second)) + dbt.substr(512));
  }

  // Indexes built by the engine: character, numeric and date keys, one and
  // several levels deep.
  {
    LargeTableOptions options;
    options.Records = 300;
    const std::string base = work + "indexed";
    if (!WriteLargeTable(base, options)) return 1;
    dBaseFile table(base);
    table.TableOpen();
    const struct {
      const char* name;
      const char* expression;
    } indexes[] = {{"name", "NAME"}, {"id", "ID"}, {"born", "BORN"}, {"city", "CITY+NAME"}};
    for (const auto& ix : indexes) {
      table.IndexOn(work + ix.name, ix.expression);
      table.IndexCloseAll();
      seeds.Put("index", ix.name, Text(FuzzReadFile(work + ix.name + ".NDX")));
    }
    table.TableClose();
  }

  // Index files of each format the engine builds, over the index targets'
  // fixed table: each expression as built, a key long enough for a few keys
  // a page (a tree several levels deep), and the same after rewrites that
  // move keys between pages and free some (the free chain). IDX files in
  // both forms; tag files (CDX, MDX) of several character tags.
  {
    const std::string base = work + "T";
    if (!WriteIndexTable(base)) return 1;
    std::vector<std::string> expressions = IndexTableExpressions();
    std::string join = "NAME";
    for (int i = 1; i < 8; ++i) join += "+NAME";
    expressions.push_back(join);  // 96 bytes: four NDX keys a page, eight NTX keys
    for (const IndexFileFormat& format : IndexFileFormats()) {
      const std::string extension = format.Extension;
      const std::string prefix(1, static_cast<char>(IndexFileFormatByte(extension)));
      if (format.Tags) {
        const std::string file = work + "X" + extension;
        dBaseFile table(base);
        table.TableOpen();
        if (!BuildTagFile(table, file)) return 1;
        seeds.Put("index_file", extension.substr(1) + "-tags", prefix + Text(FuzzReadFile(file)));
        MoveTagKeys(table, file);
        seeds.Put("index_file", extension.substr(1) + "-tags-rewritten", prefix + Text(FuzzReadFile(file)));
        table.TableClose();
        // The structural index of a table of that format, as --index --tag
        // makes it: tags of every key type, and after every other name was
        // moved away and back through the table's writes.
        const std::string structural = work + "S";
        if (!WriteIndexTable(structural, format.TableVersion)) return 1;
        dBaseFile owner(structural);
        owner.TableOpen();
        for (const TagInfo& info : StructuralSeedTags(extension == ".CDX"))
          if (!StructuralTagOn(owner, info)) return 1;
        const std::string index = structural + extension;
        seeds.Put("index_file", extension.substr(1) + "-structural", prefix + Text(FuzzReadFile(index)));
        MoveNames(owner);
        owner.TableClose();
        seeds.Put("index_file", extension.substr(1) + "-structural-rewritten", prefix + Text(FuzzReadFile(index)));
        continue;
      }
      for (const bool older : {false, true}) {
        if (older && extension != ".IDX") continue;
        int e = 0;
        for (const std::string& expression : expressions) {
          const std::string index = work + "X" + std::to_string(e);
          const std::string name = format.NamedWithExtension ? index + extension : index;
          const std::string seed = extension.substr(1) + (older ? "-noncompact-" : "-") + std::to_string(e++);
          dBaseFile table(base);
          table.TableOpen();
          if (older) LayNonCompactIdx(table, name, expression);
          table.IndexOn(name, expression);
          if (!table.IndexActive) continue;  // a key this format cannot hold
          table.IndexCloseAll();
          seeds.Put("index_file", seed, prefix + Text(FuzzReadFile(index + extension)));
          table.IndexAttachFile(name);
          MoveNames(table);
          table.TableClose();
          seeds.Put("index_file", seed + "-rewritten", prefix + Text(FuzzReadFile(index + extension)));
          TheFileEnv().Remove(index + extension);
        }
      }
    }
  }

  // Keys: what terminals send for the keys the program knows.
  const char* const sequences[] = {
      "abc\r\t\x7f\x08", "\x1b[A\x1b[B\x1b[C\x1b[D", "\x1bOP\x1bOQ\x1b[15~\x1b[21~", "\x1b[1;5F\x1b[1;5H\x1b[2~\x1b[3~",
      "\x1b[[A\x1b[[E\x1b[5~\x1b[6~", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "\xc3\xa9\xc3\xb1\xe2\x94\x80",
      "\x1b", "\x1b[Z\x1b[99;5u\x1b]0;x\x07"};
  int n = 0;
  for (const char* s : sequences) seeds.Put("keys", "seq" + std::to_string(n++), s);

  // Expressions, each with a record (NAME, CITY, BORN, SALARY, OK, COUNT).
  const char* const expressions[] = {
      "UPPER(NAME)+DTOS(BORN)", "STR(SALARY,8,2)+LOWER(CITY)", "SALARY > 1000 .AND. CITY = \"Oslo\" .OR. .NOT. OK",
      "IIF(DELETED(), SUBSTR(NAME,2,3), PADL(TRIM(CITY),6,'*'))", "BORN + 30 - CTOD('01/02/99') * 2",
      "YEAR(BORN)*MOD(COUNT,7)^2 % 5", "\"ab  \" - [cd] $ REPLICATE(CHR(65),3)", "DESCEND(NAME) + BINTOC(RECNO(),2)",
      "((SALARY", "FROB(NAME)", "{^2024-02-29} - DATE()", "CDOW(BORN)+CMONTH(BORN)+DTOC(BORN)+STRZERO(-5,4)"};
  const std::string record = " Ann SmithOslo    18991231-1234.50T  42";
  n = 0;
  for (const char* e : expressions) seeds.Put("expression", "e" + std::to_string(n++), FuzzJoin(e, record));

  // Rows to import: CSV and JSON Lines, plain, quoted and broken.
  const char* const rows[] = {
      "NAME,AGE,BORN,OK,NOTES\r\nAnn,31.5,1990-01-15,true,\"two\nlines\"\r\n\"B, \"\"q\"\"\",-2,01/02/2003,F,\r\n",
      "a,b\n1,\"open\n", "x\r\n\xef\xbb\xbf\xc3\xa9\xe2\x82\xac,\"a\"b\r\n",
      "{\"a\": 1.5e3, \"b\": \"x\\u00e9\", \"c\": true, \"d\": null}\n{\"a\": [1]}\n",
      "{\"k\": \"\\ud83d\\ude00\", \"n\": -0.005}\r\n\n{\"k\": 12345678901234567890}"};
  n = 0;
  for (const char* s : rows) seeds.Put("import", "rows" + std::to_string(n++), s);

  // Hostile rows: a key twice in the only row; a row with a problem that
  // brings keys of its own; only malformed rows; a header of many columns,
  // of more than the columns read, and of one name too long; many keys.
  seeds.Put("import", "key-twice", "{\"NAME\": \"a\", \"NAME\": \"b\"}\n");
  seeds.Put("import", "bad-row-new-keys", "{\"A\":1,\"B\":2}\n{\"C\":3,\"C\":4}\n");
  seeds.Put("import", "only-malformed", "{\"A\":1\n{bad\n[1]\n");
  std::string wide, wider, names;
  for (int c = 0; c < 9000; ++c) wide += (c ? ",c" : "c") + std::to_string(c);
  seeds.Put("import", "wide-header", wide + "\n" + std::string(8999, ',') + "1\n");
  for (int c = 0; c < 16385; ++c) wider += c ? ",a" : "a";
  seeds.Put("import", "too-many-columns", wider + "\n");
  seeds.Put("import", "long-name", std::string(60000, 'n') + "\n1\n");
  for (int k = 0; k < 3000; ++k) names += "{\"k" + std::to_string(k) + "\": " + std::to_string(k) + "}\n";
  seeds.Put("import", "many-keys", names + std::string(2000, '\n') + "{}\n{}\n");
  // Values as --export writes a Visual FoxPro table's (I, Y, T, B, a null).
  seeds.Put("import", "foxpro-values",
            "{\"NUM\":-7,\"CUR\":12.5000,\"TS\":\"20240304050607\",\"DD\":-1e+100,\"NAME\":null,\"VC\":\"ab\"}\n"
            "{\"NUM\":2147483647,\"CUR\":-3.0001,\"TS\":\"\",\"DD\":0.1,\"NAME\":\"Cid\",\"VC\":null}\n");
  seeds.Put("import", "foxpro-values-csv",
            "NAME,NUM,CUR,TS,DD,VC\r\nAnn,5,12.5000,20240304050607,2.5,abcdef\r\n,,,,,\r\n");
  // Letters that are no logicals, and the words that are.
  seeds.Put("import", "initials", "INITIAL,OK\nT,.T.\nY,no\nF,.f.\nN,Yes\n");

  FuzzClearScratch();
  std::printf("make_fuzz_seeds: %d seeds in %s\n", seeds.written, argv[1]);
  return 0;
}
