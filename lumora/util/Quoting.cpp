#include "util/Quoting.h"

#include <cstdint>
#include <cstdio>

namespace lumora {

namespace {

// Length of the valid UTF-8 sequence at `at` that is no control character
// (C0, DEL or C1), or 0.
size_t PrintableAt(const std::string& s, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    if (p[0] < 0x20 || p[0] == 0x7F) return 0;
    if (p[0] < 0x80) return 1;
    size_t n = Utf8Length(p, s.size() - at);
    if (n == 2 && p[0] == 0xC2 && p[1] < 0xA0) return 0;  // U+0080 to U+009F
    return n;
}

}  // namespace

size_t Utf8Length(const unsigned char* p, size_t available) {
    size_t len;
    uint32_t cp;
    if (p[0] < 0x80) return 1;
    if ((p[0] & 0xE0) == 0xC0) {
        len = 2;
        cp = p[0] & 0x1F;
    } else if ((p[0] & 0xF0) == 0xE0) {
        len = 3;
        cp = p[0] & 0x0F;
    } else if ((p[0] & 0xF8) == 0xF0) {
        len = 4;
        cp = p[0] & 0x07;
    } else {
        return 0;
    }
    if (len > available) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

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

void AppendJsonString(std::string& out, const std::string& text, StrayByte stray) {
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    char hex[8];
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out.append(hex);
            ++i;
        } else if (size_t len = Utf8Length(p + i, n - i)) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            std::snprintf(hex, sizeof hex, stray == StrayByte::Latin1 ? "\\u%04x" : "\\udc%02x", c);
            out.append(hex);
            ++i;
        }
    }
    out.push_back('"');
}

std::string JsonString(const std::string& text, StrayByte stray) {
    std::string out;
    AppendJsonString(out, text, stray);
    return out;
}

}  // namespace lumora
