// Text as editors and file systems hand it over: a UTF-8 byte-order mark before the first
// line, and bytes that are not UTF-8 at all (a file name is any bytes but '/' and NUL).
#pragma once

#include <cstddef>
#include <string_view>

// The text without the byte-order mark some editors write at the start of a UTF-8 file
// (EF BB BF); it belongs to no line, as the engine's personality loader also reads it.
std::string_view withoutByteOrderMark(std::string_view text);

// The length of the character that starts at s[at] when it is well-formed UTF-8 (shortest
// form, no surrogate, at most U+10FFFF) and a character XML 1.0 allows (tab, line feed,
// carriage return, U+0020 on, but not U+FFFE and U+FFFF); 0 otherwise.
std::size_t xmlCharLength(std::string_view s, std::size_t at);
