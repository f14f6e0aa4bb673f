// Fixed-width text fields of the library's records. Texts are GBK byte strings: a
// byte from 0x81 to 0xFE starts a two-byte character, anything else is one byte.
// A field holds its text NUL-terminated; a text that does not fit is cut at a
// character boundary so no half character reaches the peer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vo {

// Length in bytes of the character that starts at `i` (1 or 2).
size_t GbkCharLength(std::string_view text, size_t i);
// The longest prefix of `text` of at most `maxBytes` bytes that ends on a boundary.
std::string_view GbkCut(std::string_view text, size_t maxBytes);

// The text of a field: its bytes up to the first zero, or all `width` bytes when it
// has no terminator.
std::string ReadField(const uint8_t* field, size_t width);
// Writes `text` cut to width - 1 bytes and zero-fills the rest of the field.
void WriteField(uint8_t* field, size_t width, std::string_view text);

// ASCII letters changed, double-byte characters left alone (their second byte may
// be an ASCII letter).
std::string GbkLower(std::string_view text);
std::string GbkUpper(std::string_view text);
// Compare ASCII letters without regard to case, byte order otherwise (the order of
// a case-insensitive text sort).
int GbkCompareNoCase(std::string_view a, std::string_view b);

// Every multiplication sign (GBK A1 C1) that stands as a character becomes "*".
std::string ReplaceTimesSign(std::string_view text);

// `text` cut at a boundary to at most `width` bytes and padded with blanks to
// exactly `width` bytes.
std::string GbkPadded(std::string_view text, size_t width);

// Text from a caller's NUL-terminated argument; a null pointer is empty.
inline std::string_view ArgText(const char* p) { return p ? std::string_view(p) : std::string_view(); }

} // namespace vo
