// The memo stores of the other dialects: the dBase IV DBT (its block length
// from the header) and the FPT (big-endian, any block size), each through the
// table: loading, storing in place and at the end, the header's other bytes
// kept, the pack compacting in the same layout, memos cut short by the end of
// the file.
#include "forms/BrowseMatch.h"
#include "support/TableTestBase.h"
#include "table/MemoStore.h"
#include "table/TableAgreement.h"
#include "table/TableCheck.h"
#include "table/TableRepair.h"
#include "table/TableRestructure.h"
#include "util/Bytes.h"

namespace {

uint32_t BE32(const std::string& S, std::size_t At) {
  const auto* p = reinterpret_cast<const uint8_t*>(S.data()) + At;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
std::string BE32Bytes(uint32_t V) {
  return {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
}
std::string LE32Bytes(uint32_t V) { return {char(V), char(V >> 8), char(V >> 16), char(V >> 24)}; }

struct Layout {
  const char* what;
  uint8_t version;
  const char* extension;
  uint16_t block;
  bool fpt;
  // The bytes before the first memo block, with the next free block.
  std::string Header(uint32_t Next) const {
    const std::size_t size = fpt ? std::max<std::size_t>(512, block) : block;
    std::string h(fpt && block < 512 ? 512 : size, '\0');
    if (fpt) {
      h.replace(0, 4, BE32Bytes(Next));
      h[6] = char(block >> 8);
      h[7] = char(block & 0xFF);
      h.replace(8, 6, "KEEP!!");  // a reserved byte another program wrote
    } else {
      h.replace(0, 4, LE32Bytes(Next));
      h.replace(8, 6, "PEOPLE");
      h[20] = char(block & 0xFF);
      h[21] = char(block >> 8);
    }
    return h;
  }
  std::string Memo(const std::string& Text) const {
    std::string m = fpt ? BE32Bytes(1) + BE32Bytes(uint32_t(Text.size())) + Text
                        : std::string("\xFF\xFF\x08\x00", 4) + LE32Bytes(uint32_t(Text.size() + 8)) + Text;
    m.resize((m.size() + block - 1) / block * block, '\0');
    return m;
  }
  uint32_t First() const { return fpt ? (512 + block - 1) / block : 1; }
};

const Layout Layouts[] = {
    {"dBase IV, 512", 0x8B, ".DBT", 512, false},
    {"dBase IV, 1024", 0x8B, ".DBT", 1024, false},
    {"FPT, 64", 0xF5, ".FPT", 64, true},
    {"FPT, 1", 0xF5, ".FPT", 1, true},
    {"FPT, 512", 0xF5, ".FPT", 512, true},
};

class MemoStores : public TableTestBase {
 protected:
  // NAME C10, NOTES M10; record 1 has "Hello\r\nworld", record 2 none,
  // record 3 "third".
  void Make(const Layout& L) {
    layout = &L;
    std::string memo = L.Header(0);
    const uint32_t first = uint32_t(memo.size()) / L.block;
    memo += L.Memo("Hello\r\nworld");
    const uint32_t third = uint32_t(memo.size()) / L.block;
    memo += L.Memo("third");
    memo.replace(0, 4, L.fpt ? BE32Bytes(uint32_t(memo.size() / L.block)) : LE32Bytes(uint32_t(memo.size() / L.block)));
    WriteFileBytes(Base() + L.extension, memo);
    DbfFixture f;
    f.Version = L.version;
    f.Fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
    f.Add({"Ann", std::to_string(first)});
    f.Add({"Bob", ""});
    f.Add({"Cid", std::to_string(third)});
    f.Write(Base() + ".DBF");
    t = Open();
    ASSERT_FALSE(t->Refused) << L.what;
  }
  std::string MemoFile() { return ReadFileBytes(Base() + layout->extension); }
  uint32_t NextFree() {
    const std::string m = MemoFile();
    return layout->fpt ? BE32(m, 0) : GetLE32(reinterpret_cast<const uint8_t*>(m.data()));
  }
  std::string Text(int32_t Record) {
    t->RecordGet(Record);
    t->MemoGet(t->FieldGetN(2));
    std::string text;
    for (const LineNode* n = t->MemoText.FirstLine; n; n = n->Next) text += n->Text + "|";
    return text;
  }
  void SetText(const std::string& Line) {
    t->MemoText.Clear();
    t->MemoText.NewLine(72)->Text = Line;
  }
  const Layout* layout = nullptr;
  std::unique_ptr<dBaseFile> t;
};

TEST_F(MemoStores, MemosAreReadAndWrittenInTheTablesOwnLayout) {
  for (const Layout& L : Layouts) {
    Make(L);
    EXPECT_EQ(Text(1), "Hello|world|") << L.what;
    EXPECT_EQ(Text(3), "third|") << L.what;
    EXPECT_TRUE(t->MemoHoldsText(t->FieldGetN(2))) << L.what;
    const std::string before = MemoFile();
    const std::size_t headerSize = L.Header(0).size();

    // Shorter: stored where it was, in place.
    t->RecordGet(1);
    t->MemoGet(t->FieldGetN(2));
    SetText("Hi");
    const std::string firstText = t->FieldGetN(2);
    EXPECT_EQ(t->MemoPut(), firstText) << L.what;
    const std::string after = MemoFile();
    EXPECT_EQ(after.substr(4, headerSize - 4), before.substr(4, headerSize - 4)) << L.what;
    EXPECT_EQ(after.substr(headerSize, L.Memo("Hi").size()), L.Memo("Hi")) << L.what;

    // A new memo: at the end of the file, in whole blocks, the next free block after it.
    t->RecordGet(2);
    t->MemoGet(t->FieldGetN(2));
    SetText(std::string(700, 'x'));
    const uint32_t end = uint32_t(before.size() / L.block);
    const std::string field = t->MemoPut();
    EXPECT_EQ(std::stoul(field), end) << L.what;
    EXPECT_EQ(MemoFile().size() % L.block, 0u) << L.what;
    EXPECT_EQ(NextFree() * L.block, MemoFile().size()) << L.what;
    EXPECT_EQ(MemoFile().substr(end * std::size_t(L.block), L.Memo(std::string(700, 'x')).size()), L.Memo(std::string(700, 'x')))
        << L.what;
    t->FieldPutN(2, field);
    t->RecordPut(2);
    EXPECT_EQ(Text(2).substr(0, 51), std::string(50, 'x') + "|") << L.what;  // lines of the table's memo width
    EXPECT_TRUE(TableCheck(*t).empty()) << L.what;

    // The pack: record 1 goes, the memos move up in the same layout, the
    // header's other bytes stay.
    t->RecordGet(1);
    t->RecordDelete();
    t->TablePack();
    EXPECT_EQ(t->RecordCount, 2) << L.what;
    const std::string packed = MemoFile();
    EXPECT_EQ(packed.substr(4, headerSize - 4), before.substr(4, headerSize - 4)) << L.what;
    EXPECT_EQ(NextFree() * L.block, packed.size()) << L.what;
    EXPECT_EQ(Text(1).substr(0, 51), std::string(50, 'x') + "|") << L.what;
    EXPECT_EQ(std::stoul(t->FieldGetN(2)), L.First()) << L.what;
    EXPECT_EQ(Text(2), "third|") << L.what;
    EXPECT_TRUE(TableCheck(*t).empty()) << L.what;
    EXPECT_TRUE(errors.Errors.empty()) << L.what << errors.Describe();
    t.reset();
  }
}

TEST_F(MemoStores, AMemoCutShortByTheEndOfTheFileIsReadAsFarAsItGoes) {
  for (const Layout& L : Layouts) {
    Make(L);
    // The last memo says it holds 5000 bytes; the file ends after 5 of them.
    std::string m = MemoFile();
    const std::size_t third = std::stoul((t->RecordGet(3), t->FieldGetN(2))) * std::size_t(L.block);
    m.replace(third + 4, 4, L.fpt ? BE32Bytes(5000) : LE32Bytes(5008));
    m.resize(third + 8 + 5);
    t.reset();
    WriteFileBytes(Base() + L.extension, m);
    t = Open();
    EXPECT_EQ(Text(3), "third|") << L.what;
    EXPECT_EQ(t->MemoBlockCount, 0) << L.what;  // never rewritten in place
    EXPECT_FALSE(TableCheck(*t).empty()) << L.what;
    t->TablePack();
    EXPECT_EQ(Text(3), "third|") << L.what;
    EXPECT_TRUE(TableCheck(*t).empty()) << L.what;
    t.reset();
  }
}

TEST_F(MemoStores, ANextFreeBlockInsideTheMemosIsReadInTheLayoutAndMended) {
  for (const Layout& L : Layouts) {
    Make(L);
    EXPECT_FALSE(t->ReadOnly) << L.what;  // the header's next free block is read in its own byte order
    const std::string sound = MemoFile();
    std::string m = sound;
    m.replace(0, 4, L.fpt ? BE32Bytes(L.First()) : LE32Bytes(L.First()));
    t.reset();
    WriteFileBytes(Base() + L.extension, m);
    t = Open();
    EXPECT_TRUE(t->ReadOnly) << L.what;
    ASSERT_EQ(t->Disagreements.size(), 1u) << L.what;
    EXPECT_EQ(t->Disagreements[0].rfind("the memo file's next free block " + std::to_string(L.First()) + " lies inside its ", 0), 0u)
        << L.what << ": " << t->Disagreements[0];
    SetText("refused");
    t->RecordGet(2);
    t->MemoPut();
    EXPECT_EQ(MemoFile(), m) << L.what;
    // The repair writes the next free block as the layout holds it; every
    // other byte of the file stays.
    const TableMends mends = PlanMends(*t);
    EXPECT_TRUE(mends.NextFree) << L.what;
    std::vector<std::string> backups;
    EXPECT_TRUE(ApplyMends(*t, mends, backups)) << L.what;
    t.reset();
    EXPECT_EQ(MemoFile(), sound) << L.what;
    t = Open();
    EXPECT_FALSE(t->ReadOnly) << L.what;
    t.reset();
    for (const std::string& b : backups) std::remove(b.c_str());
    errors.Errors.clear();
  }
}

TEST_F(MemoStores, TheRebuildKeepsTheDialectAndItsMemoFormat) {
  for (const Layout& L : Layouts) {
    Make(L);
    const std::string before = MemoFile();
    const std::size_t headerSize = L.Header(0).size();
    TableStructure s = StructureOf(*t);
    s[0].Length = 20;  // NAME widened: the memos are copied into a new memo file
    ASSERT_TRUE(TableRestructure(*t, s).Done) << L.what << errors.Describe();
    EXPECT_EQ(uint8_t(ReadFileBytes(Base() + ".DBF")[0]), L.version) << L.what;
    const std::string after = MemoFile();
    EXPECT_EQ(after.substr(4, headerSize - 4), before.substr(4, headerSize - 4)) << L.what;  // block size, name, reserved bytes
    EXPECT_EQ(NextFree() * L.block, after.size()) << L.what;
    EXPECT_EQ(Text(1), "Hello|world|") << L.what;
    EXPECT_EQ(Text(3), "third|") << L.what;
    EXPECT_TRUE(TableCheck(*t).empty()) << L.what;

    // Without its memo field the table is a plain one, 03h, its memo file gone.
    s = StructureOf(*t);
    s.pop_back();
    ASSERT_TRUE(TableRestructure(*t, s).Done) << L.what << errors.Describe();
    EXPECT_EQ(uint8_t(ReadFileBytes(Base() + ".DBF")[0]), 0x03) << L.what;
    EXPECT_FALSE(t->HasMemo) << L.what;
    EXPECT_FALSE(t->ReadOnly) << L.what;
    EXPECT_TRUE(TableCheck(*t).empty()) << L.what;
    EXPECT_TRUE(errors.Errors.empty()) << L.what << errors.Describe();
    t.reset();
  }
}

TEST_F(MemoStores, TheGridsFilterReadsTheMemosInTheirLayout) {
  for (const Layout& L : Layouts) {
    Make(L);
    FieldMatch match(*t, 2, "WORLD", MatchRule::Contains);  // "Hello\r\nworld" reads "Hello  world"
    std::vector<int32_t> passing;
    t->EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
      if (match.Test(Record)) passing.push_back(N);
      return true;
    });
    EXPECT_EQ(passing, std::vector<int32_t>{1}) << L.what;
    EXPECT_EQ(MemoTextOf(*t, (t->RecordGet(3), t->FieldGetN(2)), 100), "third") << L.what;
    t.reset();
  }
}

}  // namespace
