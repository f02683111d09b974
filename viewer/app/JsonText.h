#pragma once
// JSON string literals for what lumora writes itself (info, the server's
// answers): quotes, backslashes and control characters escaped; bytes that are
// not UTF-8 become the Latin-1 character of that code, so the text stays
// valid JSON whatever a file holds. '<' and '>' are escaped too, so that no
// text ever reads as markup.

#include <string>

namespace lumora {

std::string JsonString(const std::string& text);

}  // namespace lumora
