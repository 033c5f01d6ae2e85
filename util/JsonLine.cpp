/*
 * Writes strings in JSON form and reads one flat JSON object from a line. Reading is a single pass
 * by a Parser whose methods share one cursor, at_: each consumes what it accepts, and the first
 * failure sets the problem text and returns false through every caller. The cursor then stays
 * where it stopped, and JsonParseObject turns it into the reported column. Members own copies of
 * their text, so they do not depend on the line afterwards.
 */
#include "util/JsonLine.h"

#include <cstdint>

#include "util/Strings.h"

void JsonAppendString(std::string& Out, std::string_view Text) {
  static const char* const hex = "0123456789abcdef";
  Out += '"';
  for (char ch : Text) {
    // Where char is signed, the bytes of a UTF-8 sequence would be negative and pass for control
    // characters below 0x20; as unsigned they go through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      case '\b': Out += "\\b"; break;
      case '\f': Out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          Out += "\\u00";
          Out += hex[c >> 4];
          Out += hex[c & 15];
        } else {
          Out += ch;
        }
    }
  }
  Out += '"';
}

namespace {

class Parser {
 public:
  Parser(std::string_view Line, std::string& Problem) : s_(Line), problem_(Problem) {}

  bool Object(std::vector<JsonMember>& Members) {
    // After a failure Members keeps those read before it, so the result counts only when true is
    // returned. A key that occurs twice gives two members.
    Members.clear();
    Blanks();
    if (at_ == s_.size()) return true;
    if (!Take('{')) return Fail("a line is not a JSON object");
    Blanks();
    if (Take('}')) return End();
    for (;;) {
      JsonMember m;
      Blanks();
      if (!Take('"')) return Fail("a key in double quotes expected");
      if (!String(m.Key)) return false;
      Blanks();
      if (!Take(':')) return Fail("\":\" expected after a key");
      Blanks();
      if (!Value(m)) return false;
      Members.push_back(std::move(m));
      Blanks();
      // A comma leads back to where a key is required, so {"a":1,} is refused at column 8, on the
      // brace.
      if (Take(',')) continue;
      if (Take('}')) return End();
      return Fail("\",\" or \"}\" expected");
    }
  }
  std::size_t Column() const { return at_ + 1; }

 private:
  bool End() {
    Blanks();
    return at_ == s_.size() || Fail("text after the end of the object");
  }
  // Returns false so that a caller can set the problem and leave in one statement.
  bool Fail(const char* What) {
    problem_ = What;
    return false;
  }
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
  }
  bool Take(char C) {
    if (at_ < s_.size() && s_[at_] == C) {
      ++at_;
      return true;
    }
    return false;
  }
  // Moves the cursor only on a match, so Value can try one word after another. What follows the
  // word is left to the caller: in truex, Object stops at the x.
  bool Word(std::string_view W) {
    if (s_.substr(at_, W.size()) != W) return false;
    at_ += W.size();
    return true;
  }
  bool Hex4(uint32_t& V) {
    // All four digits must lie within the line before the loop reads them unchecked.
    if (at_ + 4 > s_.size()) return false;
    V = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      V <<= 4;
      if (c >= '0' && c <= '9') V |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') V |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') V |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  // After the opening quote, up to and with the closing one.
  bool String(std::string& Out) {
    // Out is appended to, not cleared; Object hands in the empty texts of a new member.
    for (;;) {
      if (at_ >= s_.size()) return Fail("a string is not closed");
      const char c = s_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character inside a string");
      if (c != '\\') {
        Out += c;
        continue;
      }
      if (at_ >= s_.size()) return Fail("a string is not closed");
      const char e = s_[at_++];
      switch (e) {
        case '"': Out += '"'; break;
        case '\\': Out += '\\'; break;
        case '/': Out += '/'; break;
        case 'b': Out += '\b'; break;
        case 'f': Out += '\f'; break;
        case 'n': Out += '\n'; break;
        case 'r': Out += '\r'; break;
        case 't': Out += '\t'; break;
        case 'u': {
          uint32_t v = 0;
          if (!Hex4(v)) return Fail("a \\u escape without four hexadecimal digits");
          if (v >= 0xD800 && v <= 0xDBFF) {
            uint32_t low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
              return Fail("a \\u escape of half a character");
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          } else if (v >= 0xDC00 && v <= 0xDFFF) {
            return Fail("a \\u escape of half a character");
          }
          AppendUtf8(Out, static_cast<char32_t>(v));
          break;
        }
        default:
          return Fail("an unknown escape in a string");
      }
    }
  }
  bool Digits() {
    const std::size_t from = at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > from;
  }
  bool Number(std::string& Out) {
    const std::size_t from = at_;
    Take('-');
    // Value comes here for anything it did not recognize, so a misspelt word such as nul also ends
    // in this message.
    if (!Digits()) return Fail("not a JSON value");
    if (Take('.') && !Digits()) return Fail("a number without digits after its point");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return Fail("a number without digits in its exponent");
    }
    // The number stays text as written, so no digit is lost to a binary conversion.
    Out.assign(s_.substr(from, at_ - from));
    return true;
  }
  bool Value(JsonMember& M) {
    if (at_ >= s_.size()) return Fail("a value expected");
    const char c = s_[at_];
    if (c == '"') {
      ++at_;
      M.What = JsonMember::Kind::String;
      return String(M.Text);
    }
    if (c == '{' || c == '[') return Fail("a nested object or array, not a plain value");
    if (Word("true")) return M.What = JsonMember::Kind::True, true;
    if (Word("false")) return M.What = JsonMember::Kind::False, true;
    if (Word("null")) return M.What = JsonMember::Kind::Null, true;
    M.What = JsonMember::Kind::Number;
    return Number(M.Text);
  }

  std::string_view s_;
  std::string& problem_;
  std::size_t at_ = 0;
};

}  // namespace

bool JsonParseObject(std::string_view Line, std::vector<JsonMember>& Members, std::string& Problem,
                     std::size_t& Column) {
  // The parser writes Problem only on failure, so an earlier call's text has to go first.
  Problem.clear();
  Parser p(Line, Problem);
  const bool ok = p.Object(Members);
  Column = ok ? 0 : p.Column();
  return ok;
}
