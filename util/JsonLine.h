// JSON Lines: one JSON object a line. Objects of plain values only (texts,
// numbers, true, false, null) are written and read here; a nested object or
// array is refused when read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Appends Text (UTF-8) as a JSON string, quotes included.
void JsonAppendString(std::string& Out, std::string_view Text);

struct JsonMember {
  enum class Kind { String, Number, True, False, Null };
  std::string Key;
  Kind What = Kind::Null;
  std::string Text;  // the string's value, or the number as written
};

// The members of the object on Line, in their order; false with Problem and
// the byte column (from 1) where it was found when Line is no such object.
// A line of blanks only is an empty object.
bool JsonParseObject(std::string_view Line, std::vector<JsonMember>& Members, std::string& Problem,
                     std::size_t& Column);
