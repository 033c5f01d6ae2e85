// Building an index from every record of the table, with progress reports:
// one at the start (kind 1, the record count), one per record, one at the end.
#include <memory>
#include <string>
#include <vector>

#include "files/PlatformFile.h"
#include "index/IdxBuilder.h"
#include "index/NdxBuilder.h"
#include "index/IndexFiles.h"
#include "index/NdxIndex.h"
#include "index/NtxBuilder.h"
#include "index/CdxBuilder.h"
#include "index/TagFiles.h"
#include "table/KeptIndex.h"
#include "table/StructuralIndex.h"
#include "screen/ErrorReport.h"
#include "table/KeyEngine.h"
#include "util/Strings.h"
#include "table/KeyExpression.h"
#include "table/TableOwnFiles.h"
#include "table/TableSwitch.h"
#include "platform/StopRequest.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {
constexpr int32_t ProgressStart = -1, ProgressRecord = 1, ProgressEnd = 0;
constexpr int32_t IndexBuildKind = 1;

// An IDX is built anew in the form it has; a new one is built compact.
bool CompactIdxBuilt(const std::string& IndexName) {
  return IdxFileIsCompact(IndexName) || !TheFileEnv().Exists(ResolveExisting(IndexName));
}
}  // namespace

void dBaseFile::IndexOn(const std::string& IndexName, const std::string& Expression) {
  IndexBuild(IndexName, Expression, nullptr);
}

bool dBaseFile::IndexBuildAside(const std::string& IndexName, const std::string& Expression, SwitchFile& File) {
  // The structural index (named with its .CDX or .MDX): every tag anew.
  if (IsTagFileName(IndexName)) return StructuralBuildAside(*this, IndexName, File);
  return IndexBuild(IndexName, Expression, &File);
}

void dBaseFile::IndexAsideFiles(const std::string& IndexName, std::vector<SwitchFile>& Files,
                                std::vector<std::string>& Work) {
  if (IsTagFileName(IndexName)) {
    const std::string live = FollowLinks(ResolveExisting(IndexName));
    Files.push_back({live, StructuralNewName(live)});
    // The empty tag a build of the new file may make to learn a key's form.
    Work.push_back(StructuralProbeName(StructuralNewName(live)));
    return;
  }
  const bool ntx = IsNtxName(IndexName);
  const bool idx = IsIdxName(IndexName);
  const bool compact = idx && CompactIdxBuilt(IndexName);
  const std::vector<std::string> work = ntx       ? NtxBuilder::WorkFilesOf(IndexName)
                                        : compact ? CdxBuilder::WorkFilesOf(IndexName)
                                        : idx     ? IdxBuilder::WorkFilesOf(IndexName)
                                                  : NdxBuilder::WorkFilesOf(IndexName);
  Files.push_back({ntx       ? NtxBuilder::TargetOf(IndexName)
                   : compact ? CdxBuilder::TargetOf(IndexName)
                   : idx     ? IdxBuilder::TargetOf(IndexName)
                             : NdxBuilder::TargetOf(IndexName),
                   work.front()});
  Work.insert(Work.end(), work.begin() + 1, work.end());
}

bool dBaseFile::IndexBuild(const std::string& IndexName, const std::string& Expression, SwitchFile* Aside) {
  if (WriteRefused()) return false;
  ReportProgress(ProgressStart, IndexBuildKind, RecordCount);
  IndexCloseAll();
  if (Expression.empty()) {
    ReportProgress(ProgressEnd, 0, 0);
    return false;
  }
  char letter = ' ';
  std::string why;
  const bool ntx = IsNtxName(IndexName);
  const bool idx = IsIdxName(IndexName);
  const bool compact = idx && CompactIdxBuilt(IndexName);
  int16_t decimals = 0;
  const int16_t length = ntx       ? NtxKeyShape(*this, Expression, letter, decimals, why)
                         : compact ? CdxKeyShape(*this, Expression, letter, why)
                         : idx     ? IdxKeyShape(*this, Expression, letter, why)
                               : KeyShape(*this, Expression, letter, why);
  if (length == 0) {
    ReportError(601, why.empty() ? Expression : Capped(why));
    ReportProgress(ProgressEnd, 0, 0);
    return false;
  }
  if (const std::string refusal = IndexFileRefusal(*this, IndexName); !refusal.empty()) {
    ReportError(DosError::AccessDenied, Capped(refusal));
    ReportProgress(ProgressEnd, 0, 0);
    return false;
  }
  std::unique_ptr<TableIndex> index;
  std::unique_ptr<IndexBuilder> builder;
  // An existing file is built anew with the rules its header holds.
  if (ntx) {
    auto ntxIndex = std::make_unique<NtxIndex>();
    IndexRulesRead(IndexName, *ntxIndex);
    ntxIndex->SetValueType(letter);
    ntxIndex->KeyLength = length;
    builder = std::make_unique<NtxBuilder>(*ntxIndex, IndexName, Expression, length, decimals, RecordCount);
    index = std::move(ntxIndex);
    index->KeyExpression = TrimLeft(TrimRight(Expression));  // the keys of a join are computed from it
  } else if (compact) {
    auto tag = std::make_unique<CdxTag>();
    IndexRulesRead(IndexName, *tag);
    tag->KeyExpression = TrimLeft(TrimRight(Expression));  // the records' keys are made from it
    tag->KeyLength = length;
    tag->SetValueType(letter);
    TagInfo info;
    info.Expression = Expression;
    info.Condition = tag->Condition;
    info.Unique = tag->Unique;
    info.KeyLength = length;
    info.KeyType = letter;
    builder = std::make_unique<CdxBuilder>(*tag, IndexName, info, RecordCount);
    index = std::move(tag);
  } else if (idx) {
    auto idxIndex = std::make_unique<IdxIndex>();
    IndexRulesRead(IndexName, *idxIndex);
    idxIndex->SetValueType(letter);
    idxIndex->KeyLength = length;
    builder = std::make_unique<IdxBuilder>(*idxIndex, IndexName, Expression, length, RecordCount);
    index = std::move(idxIndex);
    index->KeyExpression = TrimLeft(TrimRight(Expression));
  } else {
    auto ndxIndex = std::make_unique<NdxIndex>();
    if (!NdxShape(*ndxIndex, Expression, length, letter)) {
      ReportProgress(ProgressEnd, 0, 0);
      return false;
    }
    builder = std::make_unique<NdxBuilder>(*ndxIndex, IndexName, RecordCount);
    index = std::move(ndxIndex);
  }

  const TagInfo rules = RulesOf(*index);
  if (const std::string condition = ConditionFault(*this, rules); !condition.empty()) {
    ReportError(601, Capped(BaseNameOf(IndexName) + ": " + condition));
    ReportProgress(ProgressEnd, 0, 0);
    return false;
  }

  // Every record in file order, deleted ones too; the sort keeps equal keys
  // in the order given, so they stay in record-number order. The tree is
  // then written from the sorted keys; the old file stays until the new one
  // is complete (see NdxBuilder.h).
  TableOpen();
  RecordGet(TopRecord);
  bool built = false;
  {
    IndexBuilder& build = *builder;
    bool ok = true;
    // A key of one field is that field's text (KeyEvaluate): it is taken
    // where each record lies in the file layer's buffer, no record read out.
    const int16_t field = SingleFieldOf(Expression);
    // Any other expression than a join of fields: its value for each record
    // where the record lies, the same way.
    ParsedExpression* engine = field > 0 || KeyIsFieldJoin(Expression) ? nullptr : Keys().Find(Expression);
    const auto pastTheEnd = [&] {  // as a walk through the table leaves it
      if (RecordCount > 0) {
        RecordGet(RecordCount);
        RecordGet(NextRecord);
      }
    };
    if (HoldsSome(rules)) {
      // Only the records the rules keep: those passing the FOR condition,
      // and of a unique index the first record of each key.
      KeptRecords kept(*this, rules);
      std::string key;
      EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
        if (kept.Passes(Record, N)) {
          {
            const RecordAside aside(*this, Record, N);
            IndexKey(*index, key);
          }
          key.resize(static_cast<std::size_t>(index->KeyLength), index->KeyType == 0 ? ' ' : '\0');
          if (kept.Takes(key, N)) ok = build.Add(key, N);
        }
        ok = ok && !StopRequested();
        ReportProgress(ProgressRecord, N, 0);
        return ok;
      });
      pastTheEnd();
    } else if (engine != nullptr) {
      std::string key;
      char type = 'C';
      const bool text = engine->Type() == ExprType::Text && index->KeyType == 0;
      std::vector<uint8_t> room(static_cast<std::size_t>(index->KeyLength));
      EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
        if (text) {
          engine->TextInto(Record, N, reinterpret_cast<char*>(room.data()), room.size());
          ok = build.AddKey(room.data(), N);
        } else {
          ExprKeyText(engine->Evaluate(Record, N), type, key);
          IndexKeyOf(*index, type, key);
          ok = build.Add(key, N);
        }
        ok = ok && !StopRequested();
        ReportProgress(ProgressRecord, N, 0);
        return ok;
      });
      pastTheEnd();
    } else if (field > 0) {
      const FieldPlace place = PlaceOf(field);
      const bool date = FieldList[static_cast<std::size_t>(field - 1)].FieldType == 'D';
      std::string key;
      EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
        const uint8_t* at = Record + place.From;
        if (date) {
          key.assign(reinterpret_cast<const char*>(at), place.Length);
          IndexKeyOf(*index, 'D', key);
          ok = build.Add(key, N);
        } else {
          ok = build.AddText(at, place.Length, N);
        }
        ok = ok && !StopRequested();
        ReportProgress(ProgressRecord, N, 0);
        return ok;
      });
      pastTheEnd();
    } else {
      std::string key;
      while (!AtEnd && ok) {
        IndexKey(*index, key);
        ok = build.Add(key, RecordNumber) && !StopRequested();
        ReportProgress(ProgressRecord, RecordNumber, 0);
        RecordGet(NextRecord);
      }
    }
    ok = ok && !StopRequested();
    built = ok && build.Finish(Aside ? &Aside->New : nullptr);
    if (Aside) Aside->Live = build.Target();
    builder.reset();
  }
  if (built && !Aside) {
    IndexList[0] = std::move(index);
    IndexActive = true;
    RecordGet(TopRecord);
  }
  ReportProgress(ProgressEnd, 0, 0);
  return built;
}
