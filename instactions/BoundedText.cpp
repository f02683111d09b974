#include "BoundedText.h"

#include <cstdio>
#include <cstring>

namespace instactions {

std::optional<std::string> JoinPath(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (std::string_view part : parts) {
        length += part.size();
        if (length > kMaxPathChars) return std::nullopt;
    }
    std::string path;
    path.reserve(length);
    for (std::string_view part : parts) path.append(part);
    return path;
}

std::optional<std::string> TerminatedText(const char* buffer, std::size_t filled, std::size_t capacity) {
    std::size_t written = filled < capacity ? filled : capacity;
    std::size_t length = strnlen(buffer, written);
    if (length == capacity) return std::nullopt;
    return std::string(buffer, length);
}

std::string FormatTraceText(const char* format, std::va_list args) {
    char buffer[kTraceBufferBytes] = {};
    std::va_list copy;
    va_copy(copy, args);
    // Some C runtimes leave a cut text unterminated; the last byte is forced to zero either way.
    std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

}  // namespace instactions
