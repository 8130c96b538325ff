// Escaping control characters for the terminal.
#include "ConsoleText.h"

#include <cstdio>

namespace {

// Turns untrusted bytes into printable text in one pass: ASCII is judged byte by byte, and
// anything higher goes through sequenceLength, which decides whether a whole UTF-8 character
// starts there. Valid characters are copied, and the rest is written through appendHex.
void appendHex(std::string& out, const char* form, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, form, value);
    out += buf;
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when none does.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n;
    unsigned min;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    // The mask keeps the payload bits of the lead byte: for E2 82 AC, n is 3, the mask 0x0F, and
    // cp grows from 0x2 to 0x82 to 0x20AC.
    unsigned cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values past U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string escapeControls(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if ((b < 0x20 && b != '\t' && !(b == '\n' && keepLineFeeds)) || b == 0x7F)
                appendHex(out, "\\x%02x", b);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = sequenceLength(text, i);
        if (n == 0) {
            appendHex(out, "\\x%02x", b);
            // Skips one byte only, so a valid character right after a bad byte is still
            // recognised.
            ++i;
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // After C2 the second byte equals the code point: C2 85 is U+0085.
            appendHex(out, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}
