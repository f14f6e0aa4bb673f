/*
 * Cuts, pads, compares and converts GBK byte strings without splitting a two-byte character. The
 * loops step through the text by GbkCharLength, starting from its first byte, because a byte's
 * role depends on the bytes before it. GbkCut supplies the boundary for both field writing and
 * padding.
 */
#include "labiface/gbk_text.h"

#include <algorithm>
#include <cstring>

namespace vo {

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

template <class F>
std::string MapSingles(std::string_view text, F f)
{
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        const size_t n = GbkCharLength(out, i);
        // Only single bytes are mapped: in the pair 81 41 the second byte equals "A", and lowering
        // it would yield another character.
        if (n == 1)
            out[i] = static_cast<char>(f(static_cast<unsigned char>(out[i])));
        i += n;
    }
    return out;
}

} // namespace

size_t GbkCharLength(std::string_view text, size_t i)
{
    // A lead byte at the very end counts as one, so callers never step past the text. The index
    // must be below the text's size.
    return IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

std::string_view GbkCut(std::string_view text, size_t maxBytes)
{
    size_t end = 0;
    while (end < text.size()) {
        const size_t n = GbkCharLength(text, end);
        // With a limit of 2, "A" followed by a two-byte character is cut to 1 byte.
        if (end + n > maxBytes)
            break;
        end += n;
    }
    return text.substr(0, end);
}

std::string ReadField(const uint8_t* field, size_t width)
{
    const auto* p = reinterpret_cast<const char*>(field);
    return std::string(p, strnlen(p, width));
}

void WriteField(uint8_t* field, size_t width, std::string_view text)
{
    std::memset(field, 0, width);
    if (width == 0)
        return;
    // The byte held back keeps the zero from memset as terminator.
    const std::string_view cut = GbkCut(text, width - 1);
    std::memcpy(field, cut.data(), cut.size());
}

std::string GbkLower(std::string_view text) { return MapSingles(text, LowerAscii); }
std::string GbkUpper(std::string_view text) { return MapSingles(text, UpperAscii); }

int GbkCompareNoCase(std::string_view a, std::string_view b)
{
    const std::string x = GbkLower(a), y = GbkLower(b);
    // Bytes compare unsigned, so double-byte characters sort after ASCII.
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

std::string ReplaceTimesSign(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = GbkCharLength(text, i);
        // Checking whole characters matters: in B0 A1 C1 B0 the middle bytes belong to two
        // different characters and stay.
        if (n == 2 && static_cast<unsigned char>(text[i]) == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xC1)
            out += '*';
        else
            out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string GbkPadded(std::string_view text, size_t width)
{
    std::string out(GbkCut(text, width));
    // The cut can end one byte short, which a blank fills: two double-byte characters in width 3
    // give one character and one blank.
    out.resize(width, ' ');
    return out;
}

} // namespace vo
