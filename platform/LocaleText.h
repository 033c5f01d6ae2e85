// A table's text for the world outside the screen: the printed listing goes
// out in the character set of the user's locale, so that a listing file or
// `lp` shows what the screen shows.
#pragma once
#include <string>

// Text, bytes in the table's code page (TextCodePage), in the character set
// of the user's locale (LC_ALL, LC_CTYPE, LANG). A character the locale's set
// lacks becomes its nearest form or "?". Under a locale whose character set
// is ASCII (C, POSIX) the text comes back as it is: the table's own bytes.
std::string TextForLocale(const std::string& Text, const std::string& Charset);

// The locale's character set as iconv names it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" for ASCII).
std::string LocaleCharset();
