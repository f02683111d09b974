#pragma once
// File names in messages. A name with control characters (a newline) or
// bytes that are not UTF-8 is quoted as a shell would take it back, the way
// GNU tools quote ('a'$'\n''b'), so that every message stays one line and
// shows what the name holds; other names are shown as they are.

#include <string>

namespace lumora {

std::string QuoteName(const std::string& name);

// `text` as a JSON string with its quotes. A byte that is not part of valid
// UTF-8 becomes the lone surrogate U+DC00 + byte (as Python's
// surrogateescape reads it back), so that a file name survives whole.
std::string JsonString(const std::string& text);

}  // namespace lumora
