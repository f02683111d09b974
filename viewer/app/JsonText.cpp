/*
 * Builds a quoted JSON string in one pass over the bytes. Plain ASCII is copied, a sequence that
 * Utf8Length accepts is copied whole, and other bytes are escaped one at a time.
 */
#include "JsonText.h"

#include <cstdio>

namespace lumora {

namespace {

// Length of the UTF-8 sequence at p (n bytes available), 0 when none.
size_t Utf8Length(const unsigned char* p, size_t n) {
    unsigned char c = p[0];
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || len > n) return 0;
    for (size_t i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogates
    // A second byte below 90 would encode a code point under U+10000, which has a shorter form.
    if (c == 0xF0 && p[1] < 0x90) return 0;
    // F4 90 and up lies above U+10FFFF, the end of Unicode.
    if (c == 0xF4 && p[1] >= 0x90) return 0;
    return len;
}

void Escape(std::string& out, unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", code);
    out += text;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&') {
            Escape(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (size_t len = Utf8Length(p + i, n - i)) {
            out.append(text, i, len);
            i += len;
        } else {
            Escape(out, c);
            ++i;
        }
    }
    out += '"';
    return out;
}

}  // namespace lumora
