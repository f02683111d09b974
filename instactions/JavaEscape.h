#pragma once

#include <string>
#include <string_view>

namespace instactions {

// The folder text in the form the viewer's Java side expects: "/uXXXX" for
// code units from 0x80, "//" for a slash, a slash before each uppercase
// ASCII letter, everything else unchanged.
std::u16string EscapeForJava(std::u16string_view folder);

}  // namespace instactions
