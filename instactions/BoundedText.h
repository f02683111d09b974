#pragma once

#include <cstdarg>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace instactions {

// Path buffers of the actions hold 259 characters and the terminating zero.
constexpr std::size_t kMaxPathChars = 259;
// A trace line is at most 1023 characters and its terminating zero.
constexpr std::size_t kTraceBufferBytes = 1024;

// The parts joined into one path, or none when the result would not fit a
// path buffer. A cut path could name something else, so callers skip instead.
std::optional<std::string> JoinPath(std::initializer_list<std::string_view> parts);

// The text that a read of `filled` bytes left in a buffer of `capacity`
// bytes: up to its first zero. A stored text need not end with a zero; one
// that fills the whole buffer without it may go on beyond, and a cut path
// could name something else, so there is none.
std::optional<std::string> TerminatedText(const char* buffer, std::size_t filled, std::size_t capacity);

// printf-style formatting, cut to what fits a trace buffer.
std::string FormatTraceText(const char* format, std::va_list args);

}  // namespace instactions
