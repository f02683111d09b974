#include "util/Text.h"

#include <cctype>
#include <cstring>

namespace lumora {

bool EndsWithNoCase(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    return true;
}

unsigned DigitCount(unsigned n) {
    unsigned digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

}  // namespace lumora
