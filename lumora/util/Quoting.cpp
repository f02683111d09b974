#include "util/Quoting.h"

#include <cstdio>

namespace lumora {

namespace {

// Length of the valid UTF-8 sequence at `at` that is no control character,
// or 0.
size_t PrintableAt(const std::string& s, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = byte(at);
    if (b < 0x20 || b == 0x7F) return 0;
    if (b < 0x80) return 1;
    size_t n;
    unsigned cp;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (at + n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates, beyond U+10FFFF and the C1 controls.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF) ||
        (cp >= 0x80 && cp < 0xA0))
        return 0;
    return n;
}

}  // namespace

std::string QuoteName(const std::string& name) {
    bool plain = true;
    for (size_t i = 0; i < name.size() && plain;) {
        size_t n = PrintableAt(name, i);
        plain = n != 0;
        i += n;
    }
    if (plain) return name;
    std::string out;
    bool open = false;  // inside '...'
    for (size_t i = 0; i < name.size();) {
        size_t n = PrintableAt(name, i);
        if (n) {
            if (!open) out += '\'';
            open = true;
            if (name[i] == '\'')
                out += "'\\''";
            else
                out.append(name, i, n);
            i += n;
            continue;
        }
        if (open) out += '\'';
        open = false;
        out += "$'";
        for (; i < name.size() && !PrintableAt(name, i); ++i) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            switch (c) {
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case 0x1B: out += "\\E"; break;
                default: {
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o", c);
                    out += octal;
                }
            }
        }
        out += '\'';
    }
    if (open) out += '\'';
    return out;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char hex[8];
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else if (b == '\n' || b == '\t' || b == '\r') {
            out += b == '\n' ? "\\n" : b == '\t' ? "\\t" : "\\r";
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\u%04x", b);
            out += hex;
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (size_t n = PrintableAt(text, i)) {
            out.append(text, i, n);
            i += n;
        } else {
            std::snprintf(hex, sizeof hex, "\\udc%02x", b);
            out += hex;
            ++i;
        }
    }
    return out + "\"";
}

}  // namespace lumora
