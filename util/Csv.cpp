/*
 * Writes CSV values and reads records in two ways. CsvSplitRecord works on text already in memory
 * and hands out views, copying only values with doubled quotes; CsvReader pulls bytes from a FILE
 * through one buffer and fills strings the caller keeps between calls. Both pass over empty lines
 * and take CR, LF or CRLF as a line end. On malformed input the first just returns Broken, while
 * the second still returns the record and names the problem and the value it lies in.
 */
#include "util/Csv.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr std::size_t ReadBufferSize = 1 << 20;
// Outside 0 to 255, so no byte of the unsigned buffer can be mistaken for it.
constexpr int End = -1;
}  // namespace

// Quotes are put around a value only when it holds a comma, quote, CR or LF; inner quotes are
// doubled, so a"b becomes "a""b".
void CsvAppendValue(std::string& Out, std::string_view Value) {
  bool plain = true;
  for (char c : Value) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    Out.append(Value);
    return;
  }
  Out += '"';
  for (char c : Value) {
    if (c == '"') Out += '"';
    Out += c;
  }
  Out += '"';
}

namespace {
// The bytes that end a value not in quotes, or make it wrong (a quote).
struct PlainStops {
  bool Stop[256] = {};
  PlainStops() { Stop[','] = Stop['\r'] = Stop['\n'] = Stop['"'] = true; }
};
const PlainStops plainStops;

// Where the value not in quotes that begins at T[I] ends: at the first
// comma, CR, LF or quote, or at N. Sixteen bytes a step where the processor
// compares them at once.
std::size_t PlainEnd(const char* T, std::size_t I, std::size_t N) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"');
  // Whole blocks only, so nothing past N is read; the loop at the end takes the last bytes, fewer
  // than 16.
  for (; I + 16 <= N; I += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + I));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, quote)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    // Bit k of the mask stands for byte I + k, so the lowest set bit is the first stop: mask 48h
    // gives I + 3.
    if (mask != 0) return I + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (I < N && !plainStops.Stop[static_cast<unsigned char>(T[I])]) ++I;
  return I;
}
}  // namespace

// The views point into Text or Scratch and hold only while both stay unchanged; the next call
// reuses Scratch. It must be a deque: adding a string leaves the earlier ones in place, so views
// of them stay good. After Broken, At stands at the start of the value that failed.
CsvSplit CsvSplitRecord(std::string_view Text, std::size_t& At, std::vector<std::string_view>& Values,
                        std::deque<std::string>& Scratch) {
  const std::size_t n = Text.size();
  const char* t = Text.data();
  while (At < n && (t[At] == '\r' || t[At] == '\n')) ++At;
  if (At == n) return CsvSplit::End;
  Values.clear();
  std::size_t scratch = 0;
  // At is below n at the top of each round, so t[At] can be read.
  for (;;) {
    std::size_t next = 0;  // where the byte after the value lies
    if (t[At] == '"') {
      const std::size_t from = At + 1;
      std::size_t i = from;
      bool doubled = false;
      for (;;) {
        const auto* q = static_cast<const char*>(std::memchr(t + i, '"', n - i));
        if (q == nullptr) return CsvSplit::Broken;  // not closed
        i = static_cast<std::size_t>(q - t);
        if (i + 1 < n && t[i + 1] == '"') {
          doubled = true;
          i += 2;
          continue;
        }
        break;
      }
      // Still with its doubled quotes: from "b""c" this is b""c, and the copy below makes it b"c.
      std::string_view value(t + from, i - from);
      if (doubled) {
        if (scratch == Scratch.size()) Scratch.emplace_back();
        std::string& s = Scratch[scratch++];
        s.clear();
        for (std::size_t k = 0; k < value.size(); ++k) {
          s += value[k];
          // Quotes inside the value come in pairs here, so the second is skipped.
          if (value[k] == '"') ++k;
        }
        value = s;
      }
      Values.push_back(value);
      next = i + 1;
      if (next < n && t[next] != ',' && t[next] != '\r' && t[next] != '\n') return CsvSplit::Broken;
    } else {
      const std::size_t i = PlainEnd(t, At, n);
      if (i < n && t[i] == '"') return CsvSplit::Broken;
      Values.emplace_back(t + At, i - At);
      next = i;
    }
    if (next == n) {
      At = n;
      return CsvSplit::Record;
    }
    At = next + 1;
    if (t[next] == ',') {
      // A comma as the last byte leaves one more, empty value: "a," has two.
      if (At == n) {
        Values.emplace_back();
        return CsvSplit::Record;
      }
      continue;
    }
    if (t[next] == '\r' && At < n && t[At] == '\n') ++At;
    return CsvSplit::Record;
  }
}

CsvReader::CsvReader(std::FILE* In) : in_(In), buffer_(std::make_unique<unsigned char[]>(ReadBufferSize)) {}

// Refills the buffer only when all of it has been used, which overwrites the old bytes. After a
// read error no further read is tried; ReadFailed tells that case from a plain end of file.
int CsvReader::Peek() {
  if (at_ == held_) {
    if (ReadFailed) return End;
    held_ = std::fread(buffer_.get(), 1, ReadBufferSize, in_);
    at_ = 0;
    if (held_ == 0) {
      ReadFailed = std::ferror(in_) != 0;
      return End;
    }
  }
  return buffer_[at_];
}

int CsvReader::Get() {
  const int c = Peek();
  if (c != End) ++at_;
  // Line numbers depend on each LF being taken here, so the fast runs in Next must stop before
  // one.
  if (c == '\n') ++nextLine_;
  return c;
}

// False means no more records. A malformed record still gives true, so the caller has to look at
// Problem, and at ReadFailed after the end.
bool CsvReader::Next(std::vector<std::string>& Values) {
  Problem.clear();
  ProblemColumn = 0;
  if (!started_) {
    started_ = true;
    // A UTF-8 byte-order mark, as spreadsheet programs write one.
    if (Peek() == 0xEF) {
      const std::size_t mark = at_;
      if (held_ - mark >= 3 && buffer_[mark + 1] == 0xBB && buffer_[mark + 2] == 0xBF) at_ += 3;
    }
  }
  // Empty lines between records are passed over.
  for (;;) {
    const int c = Peek();
    if (c == End) return false;
    if (c != '\r' && c != '\n') break;
    Get();
  }
  // Set after the empty lines and before the values, so a record with line breaks inside quotes
  // keeps the number of its first line.
  line_ = nextLine_;
  std::size_t used = 0;
  const auto startValue = [&]() -> std::string& {
    // Strings left from the previous record are cleared and reused, which saves allocations.
    if (used == Values.size()) Values.emplace_back();
    std::string& v = Values[used++];
    v.clear();
    return v;
  };
  const auto fail = [&](const char* What) {
    // The first problem wins; used is the number of the current value, counted from 1.
    if (Problem.empty()) {
      Problem = What;
      ProblemColumn = used;
    }
  };
  std::string* value = &startValue();
  for (;;) {
    int c = Get();
    if (c == '"' && value->empty()) {
      // A quoted value: up to the quote not doubled. Runs of plain bytes are
      // taken from the buffer at once.
      for (;;) {
        std::size_t i = at_;
        while (i < held_ && buffer_[i] != '"' && buffer_[i] != '\n') ++i;
        value->append(reinterpret_cast<const char*>(buffer_.get()) + at_, i - at_);
        at_ = i;
        c = Get();
        if (c == End) {
          fail("a quoted value is not closed");
          Values.resize(used);
          return true;
        }
        if (c == '"') {
          // Peek refills if needed, so a doubled quote split across two buffers is still seen as
          // one.
          if (Peek() != '"') break;
          Get();
        }
        *value += static_cast<char>(c);
      }
      c = Get();
      if (c != ',' && c != '\r' && c != '\n' && c != End) {
        // The rest of the line is dropped, commas included, so the next call starts on a fresh
        // line.
        fail("text after the closing quote of a value");
        while (c != '\n' && c != End) c = Get();
      }
    } else {
      // A plain value: up to the comma or the line end.
      while (c != ',' && c != '\r' && c != '\n' && c != End) {
        // The quote is kept in the value and reading goes on, so the record still ends at its own
        // line end.
        if (c == '"') fail("a quote inside a value that does not begin with one");
        *value += static_cast<char>(c);
        std::size_t i = at_;
        while (i < held_ && buffer_[i] != ',' && buffer_[i] != '\r' && buffer_[i] != '\n' && buffer_[i] != '"') ++i;
        value->append(reinterpret_cast<const char*>(buffer_.get()) + at_, i - at_);
        at_ = i;
        c = Get();
      }
    }
    if (c == ',') {
      value = &startValue();
      continue;
    }
    if (c == '\r' && Peek() == '\n') Get();
    break;
  }
  // Drops values left over from a longer record: after five values, a record of three must not
  // show the old last two.
  Values.resize(used);
  return true;
}
