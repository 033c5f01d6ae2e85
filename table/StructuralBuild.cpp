// Building the tags of a structural index from the table's records: one tag
// into the file in place (--index --tag), or every tag into a new file
// beside the old one, for the switch of a pack or a structure change.
#include <functional>

#include "files/PlatformFile.h"
#include "platform/StopRequest.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/Dialect.h"
#include "table/FieldTypes.h"
#include "table/KeyEngine.h"
#include "table/KeyExpression.h"
#include "table/StructuralIndex.h"
#include "table/TableDialect.h"
#include "table/TableSwitch.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {
constexpr int32_t ProgressStart = -1, ProgressRecord = 1, ProgressEnd = 0;
constexpr int32_t IndexBuildKind = 1;
constexpr int16_t BadKeyCode = 601;
constexpr std::size_t TagNameLength = 10;

// The table's base name, as an MDX records it.
std::string TableBaseName(const dBaseFile& T) {
  std::string name = BaseNameOf(T.FileName);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

bool BuildTagFrom(dBaseFile& T, TagFile& File, TagInfo Info) {
  std::string why;
  char letter = 'C';
  const int16_t length = KeyShape(T, Info.Expression, letter, why, TagMaxKeyLength);
  if (length == 0) {
    ReportError(BadKeyCode, Capped("tag " + Info.Name + ": " +
                                   (why.empty() ? "the key of " + Info.Expression + " is empty or longer than " +
                                                      std::to_string(TagMaxKeyLength) + " bytes"
                                                : why)));
    return false;
  }
  if (!Info.Condition.empty()) {
    const ParsedExpression* condition = T.Keys().Find(Info.Condition, &why);
    if (condition == nullptr || condition->Type() != ExprType::Logical) {
      ReportError(BadKeyCode, Capped("tag " + Info.Name + ": FOR " + Info.Condition + ": " +
                                     (condition ? std::string("not a logical expression") : why)));
      return false;
    }
  }
  letter = TagValueType(T, Info.Expression, letter);
  Info.KeyType = letter == 'F' ? 'N' : letter;
  Info.KeyLength = StoredKeyLength(letter, length);
  Info.Unusable.clear();
  // The keys in the form the tag stores: asked of the file, or of an empty
  // tag of that shape when the file does not tell before the tag is there.
  // That tag is made in a probe file of its own beside the file (removed at
  // once), so that the file's tag of that name stays as it was until the
  // build is complete.
  std::unique_ptr<TagFile> probe;
  std::unique_ptr<TableIndex> shape;
  std::function<void(char, std::string&)> form;
  const std::string probeName = StructuralProbeName(File.FilePath());
  if (std::string key; File.KeyOfValue(Info, 'C', key)) {
    form = [&File, &Info](char Type, std::string& Key) { File.KeyOfValue(Info, Type, Key); };
  } else {
    if (TheFileEnv().Exists(probeName)) TheFileEnv().Remove(probeName);
    probe = StructuralFileCreate(probeName, TableBaseName(T));
    std::unique_ptr<IndexBuilder> empty = probe ? probe->BuildTag(Info, 0) : nullptr;
    const bool made = empty && empty->Finish();
    empty.reset();
    if (made) shape = probe->OpenTag(Info.Name);
    if (!shape) {
      if (probe) probe->Close();
      TheFileEnv().Remove(probeName);
      return false;
    }
    shape->SetValueType(letter);
    form = [&shape](char Type, std::string& Key) { shape->KeyOfValue(Type, Key); };
  }
  const auto dropProbe = [&] {
    if (!probe) return;
    shape->Close();
    probe->Close();
    TheFileEnv().Remove(probeName);
  };
  std::unique_ptr<IndexBuilder> builder = File.BuildTag(Info, T.RecordCount);
  if (!builder) {
    dropProbe();
    return false;
  }
  T.ReportProgress(ProgressStart, IndexBuildKind, T.RecordCount);
  // Every record in file order, deleted ones too unless the FOR condition
  // leaves them out; a unique tag takes the first record of each key.
  TagInfo rules = Info;
  rules.Unique = Info.Unique || Info.Candidate;  // each key once; a repeat refused below
  KeptRecords kept(T, rules);
  bool ok = true;
  std::string key;
  // The key made where each record lies in the file layer's buffer, as the
  // index builds make it: a field's text as it stands; a text expression
  // written straight into the key; any other expression's value. A join of
  // fields (and a field whose bytes are not its text) goes through the
  // table's own key evaluation with the record in hand.
  const int16_t field = T.SingleFieldOf(Info.Expression);
  const bool fieldText = field > 0 && FieldBytesAreText(T, field);
  const dBaseFile::FieldPlace place = fieldText ? T.PlaceOf(field) : dBaseFile::FieldPlace{};
  const char fieldType = fieldText ? T.FieldList[static_cast<std::size_t>(field - 1)].FieldType : 'C';
  ParsedExpression* engine = field > 0 || T.KeyIsFieldJoin(Info.Expression) ? nullptr : T.Keys().Find(Info.Expression);
  const bool textInto = engine != nullptr && engine->Type() == ExprType::Text && letter == 'C';
  T.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    T.ReportProgress(ProgressRecord, N, 0);
    if (!kept.Passes(Record, N)) return true;
    char type = 'C';
    if (fieldText) {
      key.assign(reinterpret_cast<const char*>(Record) + place.From, place.Length);
      form(fieldType, key);
    } else if (textInto) {
      key.resize(static_cast<std::size_t>(Info.KeyLength));
      engine->TextInto(Record, N, key.data(), key.size());
      form(type, key);
    } else if (engine != nullptr) {
      ExprKeyText(engine->Evaluate(Record, N), type, key);
      form(type, key);
    } else {
      const RecordAside aside(T, Record, N);
      T.KeyEvaluate(Info.Expression, type, key);
      form(type, key);
    }
    if (!kept.Takes(key, N)) {
      if (!Info.Candidate) return true;
      ReportError(BadKeyCode, Capped("tag " + Info.Name + ": records " + std::to_string(kept.Holder()) + " and " +
                                     std::to_string(N) + " have the same key; a candidate tag holds each key once"));
      ok = false;
      return false;
    }
    ok = builder->Add(key, N) && !StopRequested();
    return ok;
  });
  dropProbe();
  ok = ok && !StopRequested() && builder->Finish();
  T.ReportProgress(ProgressEnd, 0, 0);
  return ok;
}

bool StructuralTagOn(dBaseFile& T, const TagInfo& Tag) {
  // A table read-only only because its structural index cannot be kept
  // may have that index made anew; any other reason refuses the write.
  const bool structuralOnly = T.ReadOnly && !T.StructuralProblem.empty() && T.Disagreements.empty() &&
                              !T.BesideWriter && !T.TableDialect->ReadOnly;
  if (!structuralOnly && T.WriteRefused()) return false;
  // dBase III with memo (83h) knows no structural index; a table of 03h
  // is taken as FoxPro's (a .CDX).
  if (T.TableDialect->Memo == MemoKind::Dbt3) {
    ReportError(DosError::AccessDenied, Capped(BaseNameOf(T.FileName) + ": a " + T.TableDialect->Name +
                                               " table has no structural index; tags need a FoxPro or dBase IV table"));
    return false;
  }
  TagInfo info = Tag;
  info.Name = UpperCase(TrimRight(TrimLeft(Tag.Name))).substr(0, TagNameLength);
  const std::string fileName = StructuralIndexFile(T);
  if (info.Candidate && UpperCase(fileName.substr(fileName.size() >= 4 ? fileName.size() - 4 : 0)) == ".MDX") {
    ReportError(BadKeyCode, Capped("tag " + info.Name + ": an MDX has no candidate tags (a unique tag keeps the first "
                                   "record of each key)"));
    return false;
  }
  const bool there = TheFileEnv().Exists(fileName);
  // A file there whose directory could not be read at the open: its tags
  // cannot be known; a new file with this tag is made beside it and takes
  // its place once complete.
  const bool unreadable = there && !T.Structural && T.StructuralTags.empty() && !T.StructuralProblem.empty();
  if (T.Structural) {
    T.Structural->Close();
    T.Structural.reset();
  }
  std::unique_ptr<TagFile> file;
  SwitchFile aside{FollowLinks(fileName), std::string()};
  if (there && !unreadable) file = StructuralFileOpen(fileName);
  if (!file) {
    if (there) {
      aside.New = StructuralNewName(aside.Live);
      if (TheFileEnv().Exists(aside.New)) TheFileEnv().Remove(aside.New);
    }
    file = StructuralFileCreate(there ? aside.New : fileName, TableBaseName(T));
    if (!file) return false;
  }
  bool built = BuildTagFrom(T, *file, info);
  file->Close();
  file.reset();
  if (!aside.New.empty()) {
    built = built && SwitchFiles(FollowLinks(T.DataFile.Path), {aside});
    if (!built) TheFileEnv().Remove(aside.New);
  } else if (!built && !there) {
    TheFileEnv().Remove(fileName);  // a file made for the tag goes with it
  }
  if (built && !(T.HeaderImage[TableFlags::Offset] & TableFlags::StructuralIndex)) {
    T.HeaderImage[TableFlags::Offset] |= TableFlags::StructuralIndex;
    FileWrite(T.DataFile, TableFlags::Offset, T.HeaderImage + TableFlags::Offset, 1);
  }
  // Open as any structural index is, with its problems (another tag that
  // is damaged) said again.
  const bool wasReadOnly = T.ReadOnly;
  T.ReadOnly = false;
  T.ReadOnlyReason.clear();
  T.OpenNotice.clear();
  OpenStructuralIndex(T);
  if (!T.Structural && !wasReadOnly) T.ReadOnly = false;
  return built;
}

std::string StructuralProbeName(const std::string& Live) {
  const std::size_t dot = Live.size() >= 4 ? Live.size() - 4 : 0;
  return Live.substr(0, dot) + ".tags-probe" + Live.substr(dot);
}

std::string StructuralNewName(const std::string& Live) {
  const std::size_t dot = Live.size() >= 4 ? Live.size() - 4 : 0;
  return Live.substr(0, dot) + ".tags-new" + Live.substr(dot);
}

bool StructuralBuildAside(dBaseFile& T, const std::string& Name, SwitchFile& File,
                          std::vector<std::string>* Dropped) {
  File.Live = FollowLinks(ResolveExisting(Name));
  File.New = StructuralNewName(File.Live);
  if (TheFileEnv().Exists(File.New)) TheFileEnv().Remove(File.New);
  std::unique_ptr<TagFile> file = StructuralFileCreate(File.New, TableBaseName(T));
  if (!file) return false;
  bool ok = true;
  for (const TagInfo& info : T.StructuralTags) {
    std::string why;
    const bool fits = KeyExpressionFits(T, info.Expression, why) &&
                      (info.Condition.empty() || T.Keys().Find(info.Condition) != nullptr);
    if (!fits) {
      if (Dropped) Dropped->push_back(BaseNameOf(File.Live) + " tag " + info.Name + " (" + info.Expression + ")");
      continue;
    }
    ok = BuildTagFrom(T, *file, info);
    if (!ok) break;
  }
  file->Close();
  if (!ok) TheFileEnv().Remove(File.New);
  return ok;
}
