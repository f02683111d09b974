#pragma once
// Small text helpers the commands share.

#include <string>

namespace lumora {

// Whether `text` ends in `tail`, ignoring the case of ASCII letters; `tail`
// is lower case.
bool EndsWithNoCase(const std::string& text, const char* tail);

// The decimal digits of `n` (1 for 0): the width of numbered output names.
unsigned DigitCount(unsigned n);

}  // namespace lumora
