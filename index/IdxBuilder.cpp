/*
 * Collects keys in a sorter and, once the last is in, writes the finished index file in a single
 * pass. The three adding methods differ only in how much they prepare a key before the sorter gets
 * it. Finish closes the sorter, has WriteTree lay out every level by arithmetic and fill the nodes
 * from the sorted stream, then puts the work file in place and reopens the index. Finish gives up
 * the sorter, so it must be called once and after the last key.
 */
#include "index/IdxBuilder.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "files/PlatformFile.h"
#include "index/NdxBuilder.h"
#include "index/NdxKeySorter.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

// Leaves go to the file in runs of this many bytes.
constexpr std::size_t LeafRun = 128 * IdxNodeSize;

// Numbers within entries are stored highest byte first, while node headers and the file header are
// little-endian.
void PutBe32(uint8_t* P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V >> 24);
  P[1] = static_cast<uint8_t>(V >> 16);
  P[2] = static_cast<uint8_t>(V >> 8);
  P[3] = static_cast<uint8_t>(V);
}

// One level of the tree as it is written: Nodes nodes from byte offset
// Base, Entries entries spread over them evenly.
struct Level {
  // Nodes must be at least 1, because Want divides by it.
  int64_t Nodes = 0, Entries = 0, Base = 0;
  int64_t Node = 0;    // the node being filled
  int64_t Filled = 0;  // entries in it
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(IdxNodeSize, 0);
  // The remainder goes to the first nodes, one entry each: 10 entries in 3 nodes give 4, 3 and 3.
  // The result depends on Node, so it must be read before Node moves on.
  int64_t Want() const { return Entries / Nodes + (Node < Entries % Nodes ? 1 : 0); }
  int64_t Offset(int64_t N) const { return Base + N * IdxNodeSize; }
};

}  // namespace

// The sorter's file name is derived from target_, so target_ must stay declared before sorter_ in
// the class.
IdxBuilder::IdxBuilder(IdxIndex& X, const std::string& FileName, const std::string& Expression, int16_t KeySize,
                       int64_t Expected)
    : x_(X),
      fileName_(FileName),
      expression_(Expression),
      keySize_(KeySize),
      target_(TargetOf(FileName)),
      sorter_(std::make_unique<NdxKeySorter>(KeySize, false, SideName(target_, NdxSortSuffix), Expected)),
      key_(static_cast<std::size_t>(KeySize)) {}

// Defined here because the header only declares NdxKeySorter, and unique_ptr needs the complete
// type to delete it.
IdxBuilder::~IdxBuilder() = default;

std::string IdxBuilder::TargetOf(const std::string& FileName) { return FollowLinks(ResolveExisting(FileName)); }

std::vector<std::string> IdxBuilder::WorkFilesOf(const std::string& FileName) {
  return IndexWorkFilesOf(TargetOf(FileName));
}

// Makes every key exactly KeySize bytes: longer text is cut, shorter text is filled with blanks
// when KeyType is 0 and with zero bytes otherwise.
bool IdxBuilder::Add(const std::string& KeyText, int32_t Record) {
  const auto n = std::min<std::size_t>(KeyText.size(), key_.size());
  std::memcpy(key_.data(), KeyText.data(), n);
  std::memset(key_.data() + n, x_.KeyType == 0 ? ' ' : 0, key_.size() - n);
  return sorter_->Add(key_.data(), Record);
}

bool IdxBuilder::AddText(const uint8_t* Text, std::size_t Length, int32_t Record) {
  std::string text(reinterpret_cast<const char*>(Text), Length);
  x_.KeyOfValue(x_.ValueType(), text);
  return Add(text, Record);
}

// Nothing is padded or converted, so Key must already hold a whole key of KeySize bytes.
bool IdxBuilder::AddKey(const uint8_t* Key, int32_t Record) { return sorter_->Add(Key, Record); }

// Lays out all levels first, then streams the sorted entries through them. Only one node per level
// and one run of leaves are held in memory, besides what the sorter keeps.
bool IdxBuilder::WriteTree(BufferedFile& File) {
  const int64_t count = sorter_->Count();
  const int64_t most = IdxMaxEntries(keySize_);
  std::vector<Level> levels(1);
  levels[0].Entries = count;
  // Rounded up, and at least one leaf even without keys. With 250 keys and 100 per node there are
  // 3 leaves after the header node, then a root with 3 entries as the fifth node of the file.
  levels[0].Nodes = std::max<int64_t>(1, (count + most - 1) / most);
  levels[0].Base = IdxNodeSize;
  while (levels.back().Nodes > 1) {
    Level up;
    up.Entries = levels.back().Nodes;
    up.Nodes = (up.Entries + most - 1) / most;
    up.Base = levels.back().Base + levels.back().Nodes * IdxNodeSize;
    levels.push_back(std::move(up));
  }
  const int64_t end = levels.back().Base + IdxNodeSize;
  // Node offsets are stored in 32 bits and read back as signed numbers, so the limit is checked
  // before anything is written.
  if (end > INT32_MAX) {
    ReportError(DosError::OtherFault, Capped(target_ + ": more nodes than the offsets of an IDX file reach"));
    return false;
  }
  bool ok = true;
  std::vector<uint8_t> run;
  int64_t runAt = IdxNodeSize;
  const auto size = static_cast<std::size_t>(keySize_);
  // Entry (Key, Number) into level L; a node complete goes to the file and
  // its greatest key up a level.
  std::function<void(std::size_t, const uint8_t*, uint32_t)> put = [&](std::size_t L, const uint8_t* Key, uint32_t Number) {
    // The reference stays valid through the recursion because levels no longer grows.
    Level& v = levels[L];
    uint8_t* e = v.Bytes.data() + IdxNodeHeader + static_cast<std::size_t>(v.Filled) * (size + 4);
    std::memcpy(e, Key, size);
    PutBe32(e + size, Number);
    // The wanted counts of a level add up to its entries, so the very last key completes the open
    // node on every level, and no closing step is needed for them.
    if (++v.Filled < v.Want()) return;
    const bool top = L + 1 == levels.size();
    PutLE16(v.Bytes.data(), static_cast<uint16_t>((L == 0 ? IdxLeafNode : 0) | (top ? IdxRootNode : 0)));
    PutLE16(v.Bytes.data() + 2, static_cast<uint16_t>(v.Filled));
    // Siblings lie side by side within a level, so their offsets are known before they are
    // written.
    PutLE32(v.Bytes.data() + 4, static_cast<uint32_t>(v.Node > 0 ? v.Offset(v.Node - 1) : IdxNone));
    PutLE32(v.Bytes.data() + 8, static_cast<uint32_t>(v.Node + 1 < v.Nodes ? v.Offset(v.Node + 1) : IdxNone));
    const int64_t at = v.Offset(v.Node);
    // Leaves are completed in file order and can be gathered into runs. Interior nodes come up
    // between them and belong further on, so each is written at its own offset.
    if (L == 0) {
      run.insert(run.end(), v.Bytes.begin(), v.Bytes.end());
      if (run.size() >= LeafRun) {
        ok = ok && FileWriteBytes(File, runAt, run.data(), run.size()) == run.size();
        runAt += static_cast<int64_t>(run.size());
        run.clear();
      }
    } else {
      ok = ok && FileWrite(File, at, v.Bytes.data(), IdxNodeSize) == IdxNodeSize;
    }
    // Copied before the buffer is cleared, since e points into it.
    std::vector<uint8_t> last(e, e + size);
    std::fill(v.Bytes.begin(), v.Bytes.end(), uint8_t{0});
    ++v.Node;
    v.Filled = 0;
    // To the level above, the number of an entry is the offset of the node just completed, where a
    // leaf entry has the record.
    if (!top) put(L + 1, last.data(), static_cast<uint32_t>(at));
  };
  if (count == 0) {  // one empty root leaf
    PutLE16(levels[0].Bytes.data(), IdxRootNode | IdxLeafNode);
    PutLE32(levels[0].Bytes.data() + 4, static_cast<uint32_t>(IdxNone));
    PutLE32(levels[0].Bytes.data() + 8, static_cast<uint32_t>(IdxNone));
    run = levels[0].Bytes;
  } else {
    // The callback passes on whether the writes have succeeded so far. The final ok is read after
    // Drain returns, so a failure inside put also counts.
    ok = sorter_->Drain([](NdxSortedPiece&) {},
                        [&](NdxSortedPiece& P) {
                          const std::size_t entry = sorter_->EntrySize();
                          for (std::size_t i = 0; i < P.Count; ++i) {
                            const uint8_t* e = P.Entries + i * entry;
                            // The sorter keeps the record little-endian behind the key; put stores
                            // it the other way round.
                            put(0, e, GetLE32(e + size));
                          }
                          return ok;
                        }) &&
         ok;
  }
  // The leaves left over from the last full run, or the single empty root leaf.
  if (!run.empty()) ok = ok && FileWriteBytes(File, runAt, run.data(), run.size()) == run.size();
  std::vector<uint8_t> header(IdxNodeSize, 0);
  // The top level has one node, so its base is the root's offset.
  PutLE32(header.data() + IdxRootOffset, static_cast<uint32_t>(levels.back().Base));
  PutLE32(header.data() + IdxFreeOffset, static_cast<uint32_t>(IdxNone));
  PutLE32(header.data() + IdxEndOffset, static_cast<uint32_t>(end));
  PutLE16(header.data() + IdxKeyLengthOffset, static_cast<uint16_t>(keySize_));
  header[IdxSignatureOffset] = IdxSignature;
  IdxPutRules(header.data(), expression_, x_.Condition, x_.Unique);
  return FileWrite(File, 0, header.data(), IdxNodeSize) == IdxNodeSize && ok && !sorter_->Failed();
}

bool IdxBuilder::Finish(std::string* Aside) {
  if (!sorter_->Finish()) return false;
  const std::string work = SideName(target_, NdxBuildSuffix);
  BufferedFile file;
  FileAssign(file, work, IdxNodeSize);
  FileRewrite(file, 1);
  bool ok = file.IsOpen() && WriteTree(file);
  // The sorter is released before the file is put in place, on failure as well as on success.
  sorter_.reset();
  if (!IndexFileInPlace(file, ok, target_, Aside)) return false;
  // With Aside given, the index is not reopened here.
  if (Aside) return true;
  TheFileEnv().SyncDirectory(DirectoryOf(target_));
  // The value type is read before Open and set again afterwards, so that reopening the index does
  // not lose it.
  const char type = x_.ValueType();
  if (!x_.Open(fileName_)) return false;
  x_.SetValueType(type);
  return true;
}
