#pragma once
// Text as messages and JSON show it.

#include <cstddef>
#include <string>

namespace lumora {

// File names in messages. A name with control characters (a newline) or
// bytes that are not UTF-8 is quoted as a shell would take it back, the way
// GNU tools quote ('a'$'\n''b'), so that every message stays one line and
// shows what the name holds; other names are shown as they are.
std::string QuoteName(const std::string& name);

// The length of the valid UTF-8 sequence at `p` (at most `available` bytes),
// or 0: no overlong form, surrogate or code point beyond U+10FFFF.
size_t Utf8Length(const unsigned char* p, size_t available);

// What a JSON string makes of a byte that is not part of valid UTF-8.
enum class StrayByte {
    // The Latin-1 character of that code ("\u00e9" for 0xE9): a metafile's
    // own text, which is ISO 8859-1 more often than not.
    Latin1,
    // The lone surrogate U+DC00 + byte ("\udce9", as Python's surrogateescape
    // reads it back): a file name, which must survive whole.
    Surrogate,
};

// Appends `text` as a JSON string with its quotes: '"' and '\' escaped, the
// control characters (U+0000 to U+001F, U+007F) as \u00XX, valid UTF-8 as
// it is.
void AppendJsonString(std::string& out, const std::string& text, StrayByte stray);
// The same as a string; by default for names and messages that hold them.
std::string JsonString(const std::string& text, StrayByte stray = StrayByte::Surrogate);

}  // namespace lumora
