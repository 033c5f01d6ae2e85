/*
 * Takes text from the table's code page to UTF-8 and then, through iconv, to the character set the
 * caller names, which LocaleCharset can read from the environment's locale.
 */
#include "platform/LocaleText.h"

#include <iconv.h>
#include <cerrno>
#include <langinfo.h>
#include <locale.h>

#include "platform/CodePage.h"

std::string LocaleCharset() {
  const locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) return "ANSI_X3.4-1968";  // a locale that is not installed: as C
  std::string set = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  return set;
}

std::string TextForLocale(const std::string& Text, const std::string& set) {
  if (set == "ANSI_X3.4-1968" || set.empty()) return Text;
  const std::string utf8 = TextCodePage().ToUtf8(Text);
  if (set == "UTF-8") return utf8;
  iconv_t cd = iconv_open((set + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    // A full buffer (E2BIG) is no failure: in and inLeft already stand past what was converted, so
    // the next round goes on from there.
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, sizeof buffer - oLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character without any form in the set: a question mark, and on.
      out += '?';
      // Skips one whole UTF-8 character, lead byte and continuation bytes, so E2 82 AC gives one
      // question mark, not three.
      do {
        ++in, --inLeft;
      } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  iconv_close(cd);
  return out;
}
