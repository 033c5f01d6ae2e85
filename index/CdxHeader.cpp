// The 1024-byte header of a compact tag: key length, options, order and the
// pool holding the key and FOR expressions.
#include <algorithm>
#include <cstring>

#include "index/CdxTag.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {
constexpr int32_t CollationFrom = 36;  // the reserved area a collation's name is kept in

// The text ends at its NUL or after Length bytes, whichever comes first, so a pool text without a
// NUL is not read past its part. A Length of 0 gives an empty string.
std::string PoolText(const uint8_t* H, int32_t From, int32_t Length) {
  const char* text = reinterpret_cast<const char*>(H + CdxPoolAt + From);
  return TrimLeft(TrimRight(std::string(text, strnlen(text, static_cast<std::size_t>(std::max(Length, 0))))));
}

// The name held in the reserved area, if any: its first run of letters.
std::string CollationName(const uint8_t* H) {
  std::string name;
  for (int32_t i = CollationFrom; i < CdxDescendingAt; ++i) {
    const char c = static_cast<char>(H[i]);
    // Takes any printable byte but the blank, digits and signs included. Other bytes before the
    // run are skipped and the first one after it ends the name.
    if (H[i] >= 0x21 && H[i] < 0x7F) {
      name += c;
    } else if (!name.empty()) {
      break;
    }
  }
  return name;
}
}  // namespace

// Info is written only once all checks have passed; on false it is unchanged and Fault holds the
// first problem found. The root offset, the tag's name and its KeyType are not set here.
bool CdxReadHeader(const uint8_t* H, int32_t MaxKeyLength, TagInfo& Info, std::string& Fault) {
  Fault.clear();
  const int32_t length = GetLE16(H + CdxKeyLengthAt);
  const uint8_t options = H[CdxOptionsAt];
  // Both lengths are widened to 32 bits, so their sum cannot wrap before it is compared with the
  // pool's room. That check is what keeps PoolText inside the header.
  const int32_t expressionLength = GetLE16(H + CdxExpressionLengthAt);
  const int32_t forLength = GetLE16(H + CdxForLengthAt);
  const uint16_t order = GetLE16(H + CdxDescendingAt);
  if ((options & CdxCompactBit) == 0)
    Fault = "options " + std::to_string(options) + " without the compact bit";
  else if (length < 1 || length > MaxKeyLength)
    Fault = "key length " + std::to_string(length);
  else if (expressionLength + forLength > CdxPoolRoom)
    Fault = "expressions of " + std::to_string(expressionLength) + " and " + std::to_string(forLength) +
            " bytes, more than the pool holds";
  else if (order > 1)
    Fault = "order " + std::to_string(order) + ", neither ascending nor descending";
  if (!Fault.empty()) return false;
  Info.KeyLength = static_cast<int16_t>(length);
  Info.Unique = (options & CdxUniqueBit) != 0;
  Info.Candidate = (options & CdxCandidateBit) != 0;
  Info.Descending = order == 1;
  Info.Expression = PoolText(H, 0, expressionLength);
  // The condition is located by the expression's length, not by the stored start, and is ignored
  // unless the FOR bit is set.
  Info.Condition = (options & CdxForBit) != 0 ? PoolText(H, expressionLength, forLength) : std::string();
  Info.Unusable.clear();
  // A foreign collation is no fault: the result stays true and Info complete, so the tag can be
  // listed with its expression though it cannot be opened.
  if (const std::string collation = CollationName(H); !collation.empty() && UpperCase(collation) != "MACHINE")
    Info.Unusable = "collation " + collation + ", whose keys are weights this program cannot make";
  return true;
}

std::vector<uint8_t> CdxMakeHeader(const TagInfo& Info, uint8_t Options, int32_t Root) {
  // The zero fill supplies the reserved bytes, an empty free list and the NUL behind each
  // expression.
  std::vector<uint8_t> h(CdxHeaderSize, 0);
  PutLE32(h.data() + CdxRootAt, static_cast<uint32_t>(Root));
  PutLE16(h.data() + CdxKeyLengthAt, static_cast<uint16_t>(Info.KeyLength));
  // The caller gives the base options and Info adds its bits: 60h with unique and a FOR clause
  // becomes 69h.
  if (Info.Unique) Options |= CdxUniqueBit;
  if (Info.Candidate) Options |= CdxCandidateBit;
  if (!Info.Condition.empty()) Options |= CdxForBit;
  h[CdxOptionsAt] = Options;
  h[CdxSignatureAt] = CdxSignature;
  PutLE16(h.data() + CdxDescendingAt, Info.Descending ? 1 : 0);
  // Two bytes are kept for the NULs. An expression of 500 bytes leaves 10 for the condition, and
  // the stored lengths 501 and 11 then fill the 512 exactly.
  const std::size_t room = CdxPoolRoom - 2;
  const std::string expression = Info.Expression.substr(0, room);
  const std::string condition = Info.Condition.substr(0, room - expression.size());
  const auto expressionLength = static_cast<uint16_t>(expression.size() + 1);
  std::memcpy(h.data() + CdxPoolAt, expression.data(), expression.size());
  std::memcpy(h.data() + CdxPoolAt + expressionLength, condition.data(), condition.size());
  PutLE16(h.data() + CdxExpressionLengthAt, expressionLength);
  PutLE16(h.data() + CdxForStartAt, expressionLength);
  PutLE16(h.data() + CdxForLengthAt, static_cast<uint16_t>(condition.size() + 1));
  return h;
}
