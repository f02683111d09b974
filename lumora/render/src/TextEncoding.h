#pragma once
// Label text as Unicode: the bytes are UTF-8 when they are valid UTF-8,
// otherwise Latin-1; text in the Symbol and ZapfDingbats fonts is in those
// fonts' own encodings (an "a" is an alpha) and is re-encoded.

#include <cstddef>
#include <string>
#include <vector>

namespace lmrender {

enum class TextEncoding { Unicode, Symbol, Dingbats };

// A label longer than this is cut: nobody reads it, and it bounds the work.
constexpr size_t kMaxLabelCharacters = 4096;

// The characters of a label as code points (at most kMaxLabelCharacters).
std::vector<char32_t> LabelCodePoints(const std::string& text);

// The Unicode character a byte of the Symbol or ZapfDingbats encoding
// stands for; code points of other encodings and bytes the font encoding
// leaves empty come back unchanged.
char32_t Reencode(char32_t c, TextEncoding encoding);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace lmrender
