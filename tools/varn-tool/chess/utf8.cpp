#include "tools/varn-tool/chess/utf8.h"

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::size_t xmlCharLength(std::string_view s, std::size_t at) {
  const unsigned char first = static_cast<unsigned char>(s[at]);
  if (first < 0x80) return first >= 0x20 || first == '\t' || first == '\n' || first == '\r' ? 1 : 0;
  // The lead byte gives the length and the payload bits it holds; 0x80-0xC1 never lead
  // (continuation bytes, and two-byte forms of characters below U+0080).
  std::size_t length;
  char32_t c;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    c = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    c = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    c = first & 0x07;
  } else {
    return 0;
  }
  if (s.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; k++) {
    const unsigned char next = static_cast<unsigned char>(s[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t SHORTEST[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < SHORTEST[length] || c > 0x10FFFF) return 0;
  if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return 0;
  return length;
}
