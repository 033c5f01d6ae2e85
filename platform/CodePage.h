// The code page a table's text is written in: CP437 (the PC's own, shown and
// typed through the built-in table of Cp437.h), a single-byte page whose
// 256-entry table is made from the system's iconv when the page is named, or
// UTF-8. Texts stay bytes everywhere; a CodePage tells where a character
// begins and ends, which character it is, and what bytes a typed character
// becomes. The program's own texts and frames are CP437 whatever the table's
// page is.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CodePage {
 public:
  enum class Kind : uint8_t { Cp437, SingleByte, Utf8 };
  // Shown for a byte that is no character of the page (and for a character
  // the screen cannot show in one cell).
  static constexpr char32_t Placeholder = 0xFFFD;

  CodePage() = default;  // CP437

  // The page called Name: a name the system's iconv knows (CP850, IBM866,
  // ISO-8859-2, WINDOWS-1252), a bare number (850, 1252), "ANSI 1252",
  // "88591" or UTF-8, in any case. Empty, with Why set, for a name iconv does
  // not know or a page that is not single-byte and ASCII-compatible.
  static std::optional<CodePage> Named(const std::string& Name, std::string* Why = nullptr);

  Kind What() const { return kind_; }
  bool IsUtf8() const { return kind_ == Kind::Utf8; }
  bool IsCp437() const { return kind_ == Kind::Cp437; }
  const std::string& Name() const { return name_; }  // CP437, CP850, UTF-8, ...

  // Bytes of the character that starts at Text[At]: 1 in single-byte pages;
  // in UTF-8 the length of a valid sequence, else 1 (a stray byte stands alone).
  std::size_t CharSize(const std::string& Text, std::size_t At) const;
  // The character that starts at Text[At]; Placeholder for a byte that is none.
  char32_t CharAt(const std::string& Text, std::size_t At) const;
  // Characters in Text, and the byte offset of character N (0-based; the
  // size of Text for N at or past the end).
  std::size_t CharCount(const std::string& Text) const;
  std::size_t OffsetOfChar(const std::string& Text, std::size_t N) const;
  // The offset where the character before offset At begins (0 at the start).
  std::size_t PreviousChar(const std::string& Text, std::size_t At) const;
  // How many bytes a character has that begins with Lead (UTF-8: 1-4, 1 for
  // a byte that begins none; single-byte pages: 1).
  std::size_t LeadSize(uint8_t Lead) const;

  // The page's bytes for the typed character C; empty when the page has
  // none. Only printable characters are answered.
  std::string Encode(char32_t C) const;

  // Text with its letters in upper case, character by character in this
  // page (CP437: a-z only, as everywhere in the program).
  std::string UpperCase(const std::string& Text) const;
  // The upper case of the first characters of Field (Size bytes) begins
  // with UpperKey (already in upper case); compares in place.
  bool StartsWithUpperCase(const char* Field, std::size_t Size, const std::string& UpperKey) const;

  // Text as UTF-8 (for output in the user's locale); bytes that are no
  // character become Placeholder.
  std::string ToUtf8(const std::string& Text) const;

  struct Table;  // the 256-entry table of a single-byte page

 private:
  Kind kind_ = Kind::Cp437;
  std::string name_ = "CP437";
  std::shared_ptr<const Table> table_;
};

// The code page of the table in use: what field values, memo texts and the
// search text are shown, typed and compared in. CP437 until a table sets it.
const CodePage& TextCodePage();
void SetTextCodePage(const CodePage& Page);
// UTF-8: the character set of file names and of the terminal's own text.
const CodePage& Utf8CodePage();

// True when C takes exactly one column on a terminal (not wide, not combining).
bool OneColumnCharacter(char32_t C);
