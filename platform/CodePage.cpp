/*
 * Converts between the bytes of a text and its characters for three kinds of page: the built-in
 * CP437, a single-byte page with a table, and UTF-8. Named normalises a name and picks the kind;
 * only a single-byte page goes through MakeTable, which asks iconv about all 256 bytes once, so
 * later lookups need no iconv. The text methods then branch on kind_, and the UTF-8 branches rest
 * on DecodeUtf8, where a length of 0 marks a stray byte that counts as one character. One shared
 * page, textPage_, starts as CP437 and changes only through SetTextCodePage.
 */
#include "platform/CodePage.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/Cp437.h"

// Filled by MakeTable and reached through a pointer to const afterwards, so copies of a CodePage
// can share one table. Bytes is sorted by character and then by byte: a search for {character, 0}
// lands on the lowest byte when two bytes show the same character.
struct CodePage::Table {
  std::array<char32_t, 256> Chars{};                 // byte -> character shown
  std::vector<std::pair<char32_t, uint8_t>> Bytes;  // printable character -> byte, sorted
  std::array<uint8_t, 256> Upper{};                  // byte -> byte of its upper case
};

namespace {

CodePage textPage_;

// A locale with UTF-8 character classes, whatever the user's locale is, for
// the case and width of characters.
locale_t Utf8Locale() {
  // Made once, on first use, and kept for the whole run. Where C.UTF-8 is not installed, the plain
  // C locale takes its place.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

char32_t UpperOf(char32_t C) {
  // ASCII is folded by hand, so its result does not depend on which locale was found.
  if (C < 0x80) return C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(C), Utf8Locale()));
}

// The length of the valid UTF-8 sequence at Text[At] and its character, or 0.
std::size_t DecodeUtf8(const char* Text, std::size_t Size, std::size_t At, char32_t& C) {
  // At must be below Size, as the lead byte is read unchecked. On a return of 0, C may be unset or
  // half built, so callers look at the length before they use it.
  const auto lead = static_cast<uint8_t>(Text[At]);
  if (lead < 0x80) {
    C = lead;
    return 1;
  }
  std::size_t more;
  // C0 and C1 could only begin overlong forms of ASCII, and F5 and above only characters past
  // 10FFFF, so neither is accepted as a lead. Example: C3 A9 gives C = 3 here, then (3 << 6) | 29h
  // = E9h below, with length 2.
  if (lead >= 0xC2 && lead <= 0xDF) more = 1, C = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) more = 2, C = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) more = 3, C = lead & 0x07;
  else return 0;
  // The last byte needed is Text[At + more]: with Size 3 and At 1, a three-byte lead would need
  // Text[3] and is refused.
  if (At + more >= Size) return 0;  // cut short
  for (std::size_t i = 1; i <= more; ++i) {
    const auto b = static_cast<uint8_t>(Text[At + i]);
    if (b < 0x80 || b > 0xBF) return 0;
    C = (C << 6) | (b & 0x3F);
  }
  if ((more == 2 && C < 0x800) || (more == 3 && C < 0x10000) || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
    return 0;  // overlong or a surrogate
  return more + 1;
}

std::size_t DecodeUtf8(const std::string& Text, std::size_t At, char32_t& C) {
  return DecodeUtf8(Text.data(), Text.size(), At, C);
}

// What iconv names the page called Name; empty for UTF-8. Numbers are CP
// numbers, "ANSI n" is CP n, "8859n" and "8859_n" are ISO-8859-n.
std::string IconvName(const std::string& Name) {
  std::string n;
  for (char c : Name)
    if (c != '\r' && c != '\n') n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\t')) n.pop_back();
  while (!n.empty() && (n.front() == ' ' || n.front() == '\t')) n.erase(0, 1);
  const auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The prefix goes first so that the rest passes through the number rules below: "ansi 1252"
  // becomes "1252" and ends as "CP1252".
  if (n.rfind("ANSI ", 0) == 0 && digits(n.substr(5))) n = n.substr(5);
  // Must come before the plain number rule, which would turn "88592" into "CP88592". Both "88592"
  // and "8859_2" leave the part "2" and give "ISO-8859-2"; a bare "8859" is too short and is taken
  // as a CP number.
  if (n.rfind("8859", 0) == 0 && n.size() > 4) {
    std::string part = n.substr(n[4] == '_' || n[4] == '-' ? 5 : 4);
    if (digits(part)) return "ISO-8859-" + part;
  }
  if (n.rfind("88591", 0) == 0 && digits(n)) return "ISO-8859-" + n.substr(4);
  if (digits(n)) return n == "65001" ? "UTF-8" : "CP" + n;
  return n;
}

// The table of a single-byte page from iconv; empty with Why for a page that
// iconv does not know, that has characters of more than one byte, or whose
// printable ASCII bytes are not ASCII (the numbers and dates of a table are).
std::shared_ptr<CodePage::Table> MakeTable(const std::string& Name, std::string& Why) {
  // The byte order is spelled out so that iconv puts no byte order mark before the character,
  // which would spoil the test for exactly 4 bytes of output.
  iconv_t cd = iconv_open("UTF-32LE", Name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    Why = "unknown code page " + Name;
    return nullptr;
  }
  auto table = std::make_shared<CodePage::Table>();
  bool single = true;
  for (int b = 0; b < 256 && single; ++b) {
    // Puts the converter back in its initial state, so that nothing left from the byte before
    // affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char out[16];
    char* inp = &in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    char32_t c = CodePage::Placeholder;
    if (r == static_cast<size_t>(-1)) {
      // EINVAL means incomplete input. With other errors the byte is simply no character of the
      // page: c stays Placeholder and the page can still be used.
      if (errno == EINVAL) single = false;  // the byte begins a longer character
    } else if (sizeof out - outLeft == 4) {
      // Put together from single bytes, lowest first, so the result does not depend on the byte
      // order of the machine.
      const auto* u = reinterpret_cast<const uint8_t*>(out);
      c = static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24));
    }
    // Control bytes show as the PC's glyphs and are never typed; the C1
    // controls of the ISO pages are no characters to show.
    const bool control = c < 0x20 || c == 0x7F;
    // The glyph is looked up by the byte b, not by the character iconv gave.
    if (control) c = Cp437ToUnicode(static_cast<uint8_t>(b));
    else if (c >= 0x80 && c < 0xA0) c = CodePage::Placeholder;
    // A byte in this range without a character fails here too, since c is then Placeholder. Encode
    // relies on this check when it returns ASCII without a look at the table.
    if (b >= 0x20 && b < 0x7F && c != static_cast<char32_t>(b)) {
      Why = Name + " is not ASCII-compatible";
      iconv_close(cd);
      return nullptr;
    }
    table->Chars[static_cast<std::size_t>(b)] = c;
    // Glyphs of control bytes and placeholders stay out of Bytes, so Encode can never produce
    // those bytes for a typed character.
    if (!control && c != CodePage::Placeholder) table->Bytes.emplace_back(c, static_cast<uint8_t>(b));
  }
  iconv_close(cd);
  if (!single) {
    Why = Name + " is not a single-byte code page";
    return nullptr;
  }
  // Both the upper case search below and Encode use lower_bound, which needs this order.
  std::sort(table->Bytes.begin(), table->Bytes.end());
  for (int b = 0; b < 256; ++b) {
    // Each byte starts as its own upper case and changes only if the page has the capital. In
    // CP850 82h (é) becomes 90h (É); in ISO-8859-1 FFh (ÿ) stays, because Ÿ is not in that page.
    table->Upper[static_cast<std::size_t>(b)] = static_cast<uint8_t>(b);
    const char32_t up = UpperOf(table->Chars[static_cast<std::size_t>(b)]);
    auto it = std::lower_bound(table->Bytes.begin(), table->Bytes.end(), std::pair<char32_t, uint8_t>{up, 0});
    if (it != table->Bytes.end() && it->first == up) table->Upper[static_cast<std::size_t>(b)] = it->second;
  }
  return table;
}

}  // namespace

std::optional<CodePage> CodePage::Named(const std::string& Name, std::string* Why) {
  const std::string name = IconvName(Name);
  CodePage page;
  // CP437 is a default CodePage and needs no iconv. table_ is set only for SingleByte, so it may
  // be followed only under that kind.
  if (name == "CP437" || name == "IBM437") return page;
  if (name == "UTF-8" || name == "UTF8") {
    page.kind_ = Kind::Utf8;
    page.name_ = "UTF-8";
    return page;
  }
  std::string why;
  page.table_ = MakeTable(name, why);
  if (!page.table_) {
    if (Why) *Why = why;
    return std::nullopt;
  }
  page.kind_ = Kind::SingleByte;
  page.name_ = name;
  return page;
}

std::size_t CodePage::CharSize(const std::string& Text, std::size_t At) const {
  if (kind_ != Kind::Utf8 || At >= Text.size()) return 1;
  char32_t c;
  const std::size_t n = DecodeUtf8(Text, At, c);
  // Never 0, so loops that step by CharSize always move on, even over broken text.
  return n ? n : 1;
}

char32_t CodePage::CharAt(const std::string& Text, std::size_t At) const {
  if (At >= Text.size()) return ' ';
  const auto b = static_cast<uint8_t>(Text[At]);
  switch (kind_) {
    case Kind::Cp437:
      return Cp437ToUnicode(b);
    case Kind::SingleByte:
      return table_->Chars[b];
    case Kind::Utf8:
      break;
  }
  char32_t c;
  if (!DecodeUtf8(Text, At, c)) return Placeholder;
  // Control characters show as the PC's glyphs here too, as in the other two kinds.
  return c < 0x20 || c == 0x7F ? Cp437ToUnicode(static_cast<uint8_t>(c)) : c;
}

std::size_t CodePage::CharCount(const std::string& Text) const {
  if (kind_ != Kind::Utf8) return Text.size();
  std::size_t n = 0;
  for (std::size_t at = 0; at < Text.size(); at += CharSize(Text, at)) ++n;
  return n;
}

std::size_t CodePage::OffsetOfChar(const std::string& Text, std::size_t N) const {
  if (kind_ != Kind::Utf8) return std::min(N, Text.size());
  std::size_t at = 0;
  // For the bytes 61 C3 A9 62 (aéb) and N = 2, the steps are 1 and 2 bytes and the result is 3,
  // the offset of b.
  for (; at < Text.size() && N > 0; --N) at += CharSize(Text, at);
  return std::min(at, Text.size());
}

std::size_t CodePage::PreviousChar(const std::string& Text, std::size_t At) const {
  if (At == 0) return 0;
  if (kind_ != Kind::Utf8) return At - 1;
  std::size_t start = 0;
  // Walks from the start so that stray bytes are split just as CharSize splits them. In 61 C3 A9
  // 62, At = 3 gives 1; an At inside a character gives the start of that character.
  for (std::size_t at = 0; at < At && at < Text.size(); at += CharSize(Text, at)) start = at;
  return start;
}

std::size_t CodePage::LeadSize(uint8_t Lead) const {
  if (kind_ != Kind::Utf8) return 1;
  // Same lead ranges as DecodeUtf8, but judged from the lead alone: the bytes that follow may
  // still turn out invalid.
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  return 1;
}

std::string CodePage::Encode(char32_t C) const {
  if (C >= 0x20 && C < 0x7F) return std::string(1, static_cast<char>(C));
  switch (kind_) {
    case Kind::Cp437: {
      const int b = UnicodeToCp437(C);
      return b < 0 ? std::string() : std::string(1, static_cast<char>(b));
    }
    case Kind::SingleByte: {
      const auto& e = table_->Bytes;
      auto it = std::lower_bound(e.begin(), e.end(), std::pair<char32_t, uint8_t>{C, 0});
      return it != e.end() && it->first == C ? std::string(1, static_cast<char>(it->second)) : std::string();
    }
    case Kind::Utf8:
      break;
  }
  // Refuses control characters, DEL, the C1 range and surrogates; printable ASCII has already been
  // answered above.
  if (C < 0xA0 || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return {};
  std::string out;
  AppendUtf8(out, C);
  return out;
}

std::string CodePage::UpperCase(const std::string& Text) const {
  std::string out = Text;
  switch (kind_) {
    case Kind::Cp437:
      for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      return out;
    case Kind::SingleByte:
      for (char& c : out) c = static_cast<char>(table_->Upper[static_cast<uint8_t>(c)]);
      return out;
    case Kind::Utf8:
      break;
  }
  out.clear();
  for (std::size_t at = 0; at < Text.size();) {
    char32_t c;
    const std::size_t n = DecodeUtf8(Text, at, c);
    if (n == 0) {
      out += Text[at++];  // a stray byte stays as it is
      continue;
    }
    AppendUtf8(out, UpperOf(c));
    at += n;
  }
  return out;
}

bool CodePage::StartsWithUpperCase(const char* Field, std::size_t Size, const std::string& UpperKey) const {
  if (kind_ != Kind::Utf8) {
    if (Size < UpperKey.size()) return false;
    for (std::size_t i = 0; i < UpperKey.size(); ++i) {
      auto b = static_cast<uint8_t>(Field[i]);
      // UpperKey must have been put in upper case in this same page, or its bytes will not match
      // the table's.
      if (kind_ == Kind::SingleByte) b = table_->Upper[b];
      else if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
      if (b != static_cast<uint8_t>(UpperKey[i])) return false;
    }
    return true;
  }
  // UTF-8: character by character, as far as the key goes (an upper case may
  // take other bytes than its letter).
  std::size_t k = 0;
  std::string up;
  for (std::size_t at = 0; k < UpperKey.size() && at < Size;) {
    char32_t c;
    std::size_t n = DecodeUtf8(Field, Size, at, c);
    up.clear();
    // A stray byte stands for itself, as in UpperCase, so a key made there from the same bytes
    // still matches.
    if (n == 0) up = Field[at], n = 1;
    else AppendUtf8(up, UpperOf(c));
    // If less of the key is left than up holds, the compare sees unequal lengths and fails, so k
    // never passes the end of the key.
    if (UpperKey.compare(k, up.size(), up) != 0) return false;
    k += up.size();
    at += n;
  }
  // False when the field ran out before the key; an empty key matches any field.
  return k >= UpperKey.size();
}

std::string CodePage::ToUtf8(const std::string& Text) const {
  if (kind_ == Kind::Utf8) {
    std::string out;
    for (std::size_t at = 0; at < Text.size();) {
      char32_t c;
      const std::size_t n = DecodeUtf8(Text, at, c);
      // Each stray byte gives a Placeholder of its own, so the result is valid UTF-8 even when
      // Text is not.
      AppendUtf8(out, n ? c : Placeholder);
      at += n ? n : 1;
    }
    return out;
  }
  std::string out;
  for (char c : Text) {
    const auto b = static_cast<uint8_t>(c);
    // Printable ASCII and the control bytes pass as they are: a listing's
    // line ends and form feeds are the program's, not the table's.
    if (b < 0x80) out += c;
    else AppendUtf8(out, CharAt(std::string(1, c), 0));
  }
  return out;
}

const CodePage& Utf8CodePage() {
  // The UTF-8 name is answered without iconv and cannot fail, so the optional always holds a page
  // here.
  static const CodePage page = *CodePage::Named("UTF-8");
  return page;
}

const CodePage& TextCodePage() { return textPage_; }
// Assigns into the same object, so references handed out by TextCodePage see the new page.
void SetTextCodePage(const CodePage& Page) { textPage_ = Page; }

bool OneColumnCharacter(char32_t C) {
  // The combining marks begin at U+0300; everything below is taken as one column without asking
  // the locale.
  if (C < 0x300) return true;
  // wcwidth takes no locale argument and goes by the current one, so the calling thread switches
  // for this one call and then switches back.
  const locale_t previous = uselocale(Utf8Locale());
  const int w = wcwidth(static_cast<wchar_t>(C));
  uselocale(previous);
  // Wide characters give 2, combining ones 0 and unprintable ones -1, so all of these are refused.
  return w == 1;
}
