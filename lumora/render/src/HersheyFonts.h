#pragma once
// Hershey's stroked fonts, read from the system's .jhf files (Debian's
// hershey-fonts-data) through libhersheyfont. A face is loaded once per
// process and kept; a face whose file is missing or unreadable is null, and
// that is told once (the label then keeps its outline face).

#include <string>
#include <utility>
#include <vector>

namespace lmrender {

// Units of the Hershey design grid: capitals stand 21 units on the
// baseline; the body reaches 25 above it and 7 below.
constexpr double kHersheyCapHeight = 21.0;
constexpr double kHersheyAscent = 25.0;
constexpr double kHersheyDescent = 7.0;

struct HersheyGlyph {
    double Advance = 0.0;  // the glyph's width, its left edge at x = 0
    // Each stroke a polyline of (x, y) points, y up from the baseline.
    std::vector<std::vector<std::pair<float, float>>> Strokes;
    double InkLeft = 0.0, InkRight = 0.0, InkBottom = 0.0, InkTop = 0.0;  // valid when Strokes is not empty
};

class HersheyFont {
public:
    // The printable ASCII characters; the faces hold no others.
    static constexpr char32_t kFirst = 0x20, kLast = 0x7E;
    // The glyph of `c`, or null when the face has none.
    const HersheyGlyph* Glyph(char32_t c) const {
        return c >= kFirst && c <= kLast && Glyphs[c - kFirst].Advance > 0.0 ? &Glyphs[c - kFirst] : nullptr;
    }
    HersheyGlyph Glyphs[kLast - kFirst + 1];
};

// The folder the faces are read from: HERSHEY_FONTS_DIR when set (the
// variable libhersheyfont itself reads), else the first of the system's
// folders that exists (/usr/share/hershey-fonts, /usr/local/share/...).
std::string HersheyFontFolder();

// The face of that file name ("rowmans" for rowmans.jhf) from
// HersheyFontFolder(), loaded on first use; null when it cannot be read.
// Safe from several threads.
const HersheyFont* LoadHersheyFont(const std::string& face);

// Where the one line about a missing face goes; standard error ("lumora:
// warning: ...") unless set. Null restores it.
using FontNoticeSink = void (*)(const std::string& line);
void SetFontNoticeSink(FontNoticeSink sink);

}  // namespace lmrender
