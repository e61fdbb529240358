/*
 * Turns arbitrary bytes into one quoted line by taking one UTF-8 sequence at a time from the
 * front. The decoder checks the sequence and yields its code point, which decides between a named
 * escape, a hex escape and a verbatim copy; a byte that starts no valid sequence is escaped alone.
 */
#include "pictures/quoted.h"

#include <cstdint>

namespace {

// The length of the UTF-8 sequence at the start of `s`, 0 if there is none;
// *code receives its code point.
std::size_t Utf8Sequence(std::string_view s, char32_t* code)
{
    // Reads s[0] unchecked, so `s` must not be empty; the loop in Quoted sees to that.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t c = 0;
    // The smallest code point that needs this length: C0 AF decodes to 0x2F, below 0x80, and is
    // refused as overlong.
    char32_t least = 0;
    if (b0 < 0x80) {
        *code = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    *code = c;
    return length;
}

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    // Highest digit first, with leading zeros kept: 0x0A in two digits uses shifts 4 and 0 and
    // gives "0a".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

} // namespace

std::string Quoted(std::string_view text)
{
    std::string out = "'";
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, &code);
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<unsigned char>(text[0]), 2);
            // One byte only, so that decoding resumes at the next: in E2 41 the 41 still comes out
            // as A.
            text.remove_prefix(1);
            continue;
        }
        switch (code) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        default:
            if (code < 0x20 || code == 0x7F)
                AppendHex(out, "\\x", code, 2);
            // C1 controls and the Unicode line and paragraph separators
            // break lines too.
            else if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029)
                AppendHex(out, "\\u", code, 4);
            else
                out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '\'';
    return out;
}
