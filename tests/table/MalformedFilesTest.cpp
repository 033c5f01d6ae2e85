// Damaged headers, field lists, records and memo chains: each gives a clear
// error or warning and the engine carries on (run under the sanitizers by
// `make asan`).
#include <functional>

#include "support/TableTestBase.h"
#include "util/Bytes.h"

namespace {

// Writes damaged DBF and DBT files, opens them with the engine and checks what it reports and what
// it leaves on disk. Tests patch the bytes of a sound table or build a memo file from raw blocks.
// Three outcomes are told apart: a table refused by its constructor, a table opened read-only with
// its Disagreements listed, and a table opened normally whose damage shows only when a field or
// memo is read. The memo tests share one open table, t, and their loops release it before the next
// case writes its files.
class MalformedFiles : public TableTestBase {
 protected:
  std::string Good() const { return People().Bytes(); }
  // Overwrites two bytes in place, low byte first. The tests patch the header at offset 8 (header
  // length) and 10 (record length), and with Le32 at offset 4 (record count); the string must
  // already reach that far.
  static void Le16(std::string& s, std::size_t at, uint16_t v) { PutLE16(reinterpret_cast<uint8_t*>(&s[at]), v); }
  static void Le32(std::string& s, std::size_t at, uint32_t v) { PutLE32(reinterpret_cast<uint8_t*>(&s[at]), v); }
  // Reads every record and field of an open table, as the program's commands would.
  static void Walk(dBaseFile& t) {
    for (int32_t code : {TopRecord, NextRecord, NextRecord, BottomRecord, PrevRecord}) t.RecordGet(code);
    for (int32_t r = 1; r <= t.RecordCount; ++r) {
      t.RecordGet(r);
      for (int16_t f = 1; f <= t.FieldCount; ++f) t.FieldGetN(f);
    }
  }
};

TEST_F(MalformedFiles, DamagedHeadersAreRefusedWith157) {
  // A null reason stands for a message that ends after "not a dBase III file", with no colon or
  // detail.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  } cases[] = {
      {"empty file", [](std::string& s) { s.clear(); }, "shorter than its header"},
      {"ten bytes", [](std::string& s) { s.resize(10); }, "shorter than its header"},
      {"header length 20", [](std::string& s) { Le16(s, 8, 20); }, "header length 20"},
      {"header length 32", [](std::string& s) { Le16(s, 8, 32); }, "header length 32"},
      // Long headers are read when the file holds them (see below).
      {"header length 8193", [](std::string& s) { Le16(s, 8, 8193); }, "field list runs past the end of the file"},
      {"header length 65535", [](std::string& s) { Le16(s, 8, 65535); }, "field list runs past the end of the file"},
      {"record length 0", [](std::string& s) { Le16(s, 10, 0); }, "record length 0"},
      {"record shorter than fields", [](std::string& s) { Le16(s, 10, 20); },
       "record length 20 smaller than its fields (25)"},
      {"field list past the end", [](std::string& s) { Le16(s, 8, 32 * 200 + 33); },
       "field list runs past the end of the file"},
      {"field list cut", [](std::string& s) { s.resize(32 + 40); }, "field list runs past the end of the file"},
      {"version 43h", [](std::string& s) { s[0] = '\x43'; }, "a dBase IV SQL table (version byte 43h)"},
      {"version 00h", [](std::string& s) { s[0] = '\0'; }, nullptr},
  };
  for (const Case& c : cases) {
    std::string bytes = Good();
    c.damage(bytes);
    WriteFileBytes(Base() + ".DBF", bytes);
    errors.Clear();
    env.Endings.clear();
    // The constructor itself reads the header, so error, Refused flag and recorded ending are all
    // there before TableOpen is called.
    dBaseFile t(Base());
    ASSERT_FALSE(errors.Errors.empty()) << c.what;
    EXPECT_EQ(errors.Errors.back().Code, 157) << c.what;
    const std::string expected =
        Base() + ".DBF not a dBase III file" + (c.reason ? std::string(": ") + c.reason : std::string());
    // The bare message is compared only up to 80 characters, the messages with a reason in full.
    EXPECT_EQ(errors.Errors.back().Text, c.reason ? expected : expected.substr(0, 80)) << c.what;
    EXPECT_TRUE(t.Refused) << c.what;
    // One refusal ends the program exactly once, with code 1; Endings is cleared for each case so
    // that this count holds.
    EXPECT_EQ(env.Endings, std::vector<int>{1}) << c.what;
    // A refused table stays inert.
    t.TableOpen();
    t.RecordGet(TopRecord);
    t.FieldGetN(1);
    t.TableClose();
    // Neither opening nor closing a refused table may write to it, not even a header update.
    EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), bytes) << c.what;
  }
}

TEST_F(MalformedFiles, RecordLengthsBeyondTheFieldsUpToTheirLimitAreRead) {
  // A record longer than its fields is read whole; a file too short for the
  // records its header counts is the warning below, not a refusal.
  for (uint16_t length : {4097, 65535}) {
    std::string bytes = Good();
    Le16(bytes, 10, length);
    Le32(bytes, 4, 1);
    const std::size_t header = static_cast<std::size_t>(People().HeaderLength());
    // Drops the records and the end marker but keeps the header, so that one record of the new
    // length can follow it.
    bytes.resize(header);
    std::string record(length, 'x');
    // The first person's 25 bytes replace the start of the record; the 'x' bytes after them belong
    // to no field.
    record.replace(0, People().Records[0].size(), People().Records[0]);
    bytes += record + "\x1a";
    WriteFileBytes(Base() + ".DBF", bytes);
    errors.Clear();
    auto t = Open();
    EXPECT_TRUE(errors.Errors.empty()) << length << "\n" << errors.Describe();
    EXPECT_EQ(t->RecordLength, length);
    t->RecordGet(1);
    EXPECT_EQ(t->FieldGetN(1), "Ann       ");
    // Writes the record back unedited: the 'x' bytes beyond the fields must survive, which the
    // comparison of the whole file below proves.
    t->RecordPut(1);
    t->TableClose();
    std::string after = ReadFileBytes(Base() + ".DBF");
    // Bytes 1 to 3 hold the date of the last update, which a write may change, so they are taken
    // from the original before comparing.
    after.replace(1, 3, bytes.substr(1, 3));
    EXPECT_EQ(after, bytes) << length;
  }
}

// A count beyond the file opens read-only with the records that exist; the
// message itself is the program's (app tests), the engine tells what disagrees.
TEST_F(MalformedFiles, CountBeyondTheFileOpensReadOnlyWithTheRecordsThatExist) {
  struct Case {
    const char* what;
    uint32_t count;
    std::size_t cut;  // bytes removed from the end
    // Only whole records count. The sound file has three records of 25 bytes and an end marker, so
    // cutting 1 + 12 bytes leaves 13 bytes of the third record and two are held.
    int32_t held;
  } cases[] = {
      {"count 1000", 1000, 0, 3},
      {"count FFFFFFFFh", 0xFFFFFFFF, 0, 3},
      {"count 80000000h", 0x80000000, 0, 3},
      {"last record cut in half", 3, 1 + 12, 2},
      {"no records at all", 5, 1 + 3 * 25, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = Good();
    Le32(bytes, 4, c.count);
    bytes.resize(bytes.size() - c.cut);
    WriteFileBytes(Base() + ".DBF", bytes);
    errors.Clear();
    auto t = Open();
    EXPECT_TRUE(errors.Errors.empty()) << c.what << "\n" << errors.Describe();
    EXPECT_TRUE(t->ReadOnly) << c.what;
    ASSERT_FALSE(t->Disagreements.empty()) << c.what;
    // The count is quoted unsigned, as the header stores it: FFFFFFFFh appears as 4294967295, not
    // as -1.
    EXPECT_EQ(t->Disagreements[0], "the header says " + std::to_string(c.count) + " records, the file holds " +
                                       std::to_string(c.held));
    EXPECT_EQ(t->RecordCount, c.held) << c.what;
    Walk(*t);
    EXPECT_TRUE(errors.Errors.empty()) << c.what << "\n" << errors.Describe();
    // An append is refused with the reason; the file stays as it was.
    t->RecordBlank();
    t->RecordAppend();
    EXPECT_TRUE(errors.Has(5)) << c.what;
    t->TableClose();
    // Compared without allowing for the date: closing a read-only table must leave even the header
    // bytes alone.
    EXPECT_EQ(ReadFileBytes(Base() + ".DBF"), bytes) << c.what;
  }
}

TEST_F(MalformedFiles, OddFieldListsAreReadAsFarAsTheyGo) {
  // A terminator before the header's end ends the field list; spare header
  // bytes after it are not taken for fields.
  DbfFixture f = People();
  std::string bytes = f.Bytes();
  const std::size_t end = static_cast<std::size_t>(f.HeaderLength());
  bytes.insert(end, std::string(64, 'Z'));
  // The header length now covers the 64 spare bytes, so records start after them. Reading record 3
  // correctly shows that the engine finds records by this length, not by where the field list
  // ended.
  Le16(bytes, 8, static_cast<uint16_t>(f.HeaderLength() + 64));
  WriteFileBytes(Base() + ".DBF", bytes);
  auto t = Open();
  EXPECT_EQ(t->FieldCount, 4);
  t->RecordGet(3);
  EXPECT_EQ(t->FieldGet("NAME"), "Cid       ");
  // Fields of length 0 and unknown types are carried through.
  DbfFixture g;
  g.Fields = {{"EMPTY", 'C', 0}, {"ODD", 'X', 3}, {"", 'C', 2}};
  g.Add({"", "abc", "zz"});
  g.Write(Base("odd") + ".DBF");
  auto u = Open("odd");
  u->RecordGet(1);
  EXPECT_EQ(u->FieldGetN(1), "");
  EXPECT_EQ(u->FieldGetN(2), "abc");
  // FieldType describes the field read last, so this check has to come directly after
  // FieldGetN(2).
  EXPECT_EQ(u->FieldType, 'X');
  EXPECT_EQ(u->FieldGetN(3), "zz");
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();
}

TEST_F(MalformedFiles, DamagedRecordsGiveFieldErrorsOnly) {
  DbfFixture f;
  f.Fields = {{"N", 'N', 6, 2}, {"D", 'D', 8}, {"L", 'L', 1}};
  // One raw record of 16 bytes: flag, then 6, 8 and 1 for the fields. The explicit lengths keep
  // the 00h bytes, where a plain literal would end at the first. The flag 01h is neither blank nor
  // '*' and reads as not deleted.
  f.Records = {std::string("\x01") + std::string("\x80\xFF.\x00zz", 6) +
               std::string("\x00\x1A\x1A\x0D\x8D\xFF\xFE\x80", 8) + std::string(1, '\0')};
  f.Write(Base() + ".DBF");
  auto t = Open();
  t->RecordGet(1);
  EXPECT_FALSE(t->Deleted);
  // A number that cannot be read yields 0 together with error 620, while the date and logical
  // fields below come back as raw bytes of full width.
  EXPECT_EQ(t->NumberGetN(1), 0);
  EXPECT_TRUE(errors.Has(620));
  EXPECT_EQ(t->FieldGetN(2).size(), 8u);
  EXPECT_EQ(t->FieldGetN(3), std::string(1, '\0'));
}

class MalformedMemos : public MalformedFiles {
 protected:
  // Takes the DBT as raw bytes and one field text per record. Both files must be on disk before
  // Open, because opening already compares the memo file with its next free block.
  void Make(const std::string& Dbt, const std::vector<std::string>& Fields) {
    DbfFixture f;
    f.Version = 0x83;
    f.Fields = {{"NOTES", 'M', 10}};
    for (const auto& v : Fields) f.Add({v});
    f.Write(Base() + ".DBF");
    WriteFileBytes(Base() + ".DBT", Dbt);
    t = Open();
    t->SetMemoWidth(72);
  }
  // Marks the end of each line with "|", so empty lines show. In the bytes FFh 8Dh 0Ah 0Ah 0Dh the
  // soft return becomes a blank, the next 0Ah ends the first line and 0Dh ends an empty second
  // one: "\xFF ||".
  std::string Text() {
    std::string all;
    for (const LineNode* n = t->MemoText.FirstLine; n; n = n->Next) all += n->Text + "|";
    return all;
  }
  // Block 0 of a memo file: the number of the next free block in its first four bytes, low byte
  // first, and zeros up to 512.
  static std::string Block0(uint32_t NextFree) {
    std::string b(512, '\0');
    Le32(b, 0, NextFree);
    return b;
  }
  std::unique_ptr<dBaseFile> t;
};

TEST_F(MalformedMemos, ChainsEndAtTheEndOfTheFile) {
  struct Case {
    const char* what;
    std::string dbt;
    std::string field;
    std::string text;
    // Error 100 is for a valid block number beyond the end of the file, such as 5 in a file of two
    // blocks. Texts that are no block number (0, -1, 9999999999) mean no memo and stay silent.
    bool reported;
  } cases[] = {
      {"no terminator, whole block", Block0(2) + std::string(512, 'a'), "1", std::string(72, 'a') + "|", false},
      {"no terminator, partial block", Block0(2) + "abc", "1", "abc|", false},
      {"pointer past the end", Block0(2) + "x\x1A", "5", "", true},
      {"pointer far past the end", Block0(2), "2147483647", "", true},
      {"pointer beyond 32 bits", Block0(2) + "x\x1A", "9999999999", "", false},
      {"negative pointer", Block0(2) + "x\x1A", "-1", "", false},
      {"pointer at block 0", Block0(2) + "x\x1A", "0", "", false},
      {"empty memo file", "", "1", "", true},
      {"high bytes and line ends", Block0(2) + "\xFF\x8D\x0A\x0A\x0D\x1A", "1", "\xFF ||", false},
      {"a NUL ends the text", Block0(2) + std::string("ab\0cd\x1A", 6), "1", "ab|", false},
  };
  for (const Case& c : cases) {
    Make(c.dbt, {c.field});
    errors.Clear();
    t->RecordGet(1);
    t->MemoGet(t->FieldGetN(1));
    std::string text = Text();
    // The 512 letters wrap into eight lines, seven of 72 and one of 8; comparing the first is
    // enough here.
    if (text.size() > 73) text = text.substr(0, 72) + "|";  // first line only for long memos
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(errors.Has(100), c.reported) << c.what << "\n" << errors.Describe();
    t.reset();
  }
}

TEST_F(MalformedMemos, NewMemosNeverOverwriteWhatTheFileHolds) {
  struct Case {
    const char* what;
    std::string dbt;
    int32_t block;
  } cases[] = {
      {"next free block FFFFFFFFh", Block0(0xFFFFFFFF) + MemoBytes({"keep"}), 2},
      {"partial last block", Block0(2) + "keep\x1A\x1A", 2},
      {"empty memo file", "", 1},
  };
  for (const Case& c : cases) {
    Make(c.dbt, {"1"});
    ASSERT_FALSE(t->ReadOnly) << c.what;
    // An empty field text names no memo, so MemoPut has to find a new block instead of storing in
    // place.
    t->MemoGet("");
    t->MemoText.NewLine(72)->Text = "new";
    // The result is the text for the ten-character memo field, right-aligned. The block follows
    // from the file's size: after block 0 and a partly filled block 1 comes 2, and an empty file
    // still reserves block 0, which gives 1.
    EXPECT_EQ(t->MemoPut(), std::string(9, ' ') + std::to_string(c.block)) << c.what;
    const std::string dbt = ReadFileBytes(Base() + ".DBT");
    if (c.block == 2) {
      EXPECT_EQ(dbt.substr(512, 4), "keep") << c.what;
    }
    EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(dbt.data())), static_cast<uint32_t>(c.block + 1)) << c.what;
    // The file must end on a block boundary: with block 2 written it is 3 * 512 = 1536 bytes, so
    // the partial block before it was filled up.
    EXPECT_EQ(dbt.size(), static_cast<std::size_t>(c.block + 1) * 512) << c.what;
    t.reset();
  }
}

// A next free block inside the used blocks (0 among them) makes the table
// read-only: no memo is stored until it is repaired.
TEST_F(MalformedMemos, NextFreeBlockInsideTheUsedBlocksOpensReadOnly) {
  for (const uint32_t next : {0u, 1u}) {
    // "keep" and its two terminators take 6 bytes, and 506 zeros complete block 1. With two whole
    // blocks in use, 2 would be the lowest sound value for the next free block.
    const std::string dbt = Block0(next) + MemoBytes({"keep"}) + std::string(506, '\0');
    Make(dbt, {"1"});
    EXPECT_TRUE(t->ReadOnly);
    ASSERT_EQ(t->Disagreements.size(), 1u);
    EXPECT_EQ(t->Disagreements[0],
              "the memo file's next free block " + std::to_string(next) + " lies inside its 2 used blocks");
    t->MemoGet("");
    t->MemoText.NewLine(72)->Text = "new";
    errors.Clear();
    // The refused new memo gives block 0, which names no memo, so a field set to this text points
    // at nothing.
    EXPECT_EQ(t->MemoPut(), "         0");
    EXPECT_TRUE(errors.Has(5));
    EXPECT_EQ(ReadFileBytes(Base() + ".DBT"), dbt);
    t.reset();
  }
}

TEST_F(MalformedMemos, MissingMemoFileOpensReadOnlyAndNothingBreaks) {
  Make(Block0(2) + MemoBytes({"x"}), {"1"});
  // The table is released first, so that the DBT is removed while no table is open and Open then
  // meets a missing file.
  t.reset();
  ::unlink((Base() + ".DBT").c_str());
  errors.Clear();
  t = Open();
  EXPECT_TRUE(errors.Errors.empty()) << errors.Describe();  // the program says it, once
  EXPECT_TRUE(t->ReadOnly);
  EXPECT_EQ(t->Disagreements, std::vector<std::string>{"its memo file people.DBT is missing"});
  t->RecordGet(1);
  errors.Clear();
  t->MemoGet(t->FieldGetN(1));
  EXPECT_TRUE(errors.Has(103));
  // Unlike a refused new memo, this one keeps its old number, so putting the result back into the
  // field does not lose the pointer.
  EXPECT_EQ(t->MemoPut(), "         1");
  // Pack, record write and close run on without the memo file; none of them may create an empty
  // DBT in its place.
  t->TablePack();
  t->RecordPut(1);
  t->TableClose();
  EXPECT_FALSE(FileIsThere(Base() + ".DBT"));
}

TEST_F(MalformedMemos, OneEndlessLineIsWrappedWithoutTrouble) {
  // 100,000 letters and two terminators need 196 blocks, 1 to 196, so 197 is the next free one and
  // the table opens writable.
  Make(Block0(197) + std::string(100000, 'w') + "\x1A", {"1"});
  t->RecordGet(1);
  t->MemoGet(t->FieldGetN(1));
  // Rounded up: 1388 full lines hold 99,936 letters and the last line takes the remaining 64,
  // which makes 1389.
  EXPECT_EQ(t->MemoText.LineCount, (100000 + 71) / 72);
  t->FieldPutN(1, t->MemoPut());
  // Kept in place: a word cut at the margin is stored without line ends.
  EXPECT_EQ(t->FieldGetN(1), "         1");
  const std::string dbt = ReadFileBytes(Base() + ".DBT");
  // Compared inside EXPECT_TRUE so that a failure does not print 100,000 letters twice.
  EXPECT_TRUE(dbt.substr(512, 100000) == std::string(100000, 'w'));
  EXPECT_EQ(dbt.substr(512 + 100000, 2), "\x1A\x1A");
}

}  // namespace
