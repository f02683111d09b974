#pragma once
// Turns a label's font name into a pango font description. PostScript and
// common family names become the families fontconfig maps to metric-
// compatible faces ("Times-Roman" to Times, which the URW faces answer);
// other names keep their family, with a generic family guessed from the name
// (serif, monospace, sans-serif) behind it. Weight, slant and width come from
// words of the name ("Bold", "Italic", "Oblique", "Demi", "Narrow").
// Characters the face lacks fall back to any installed face that has them.
// An empty name, and one whose family is not installed, get a face of
// PostScript metrics behind it (Helvetica, Times or Courier by the kind the
// name suggests): files without a font name were made for such widths.
// Hershey names (NCAR's "HERSHEY:SIMPLEX_ROMAN", gnuplot's
// "Hershey/Complex_Roman", plotutils' "HersheySerif-Italic") name a stroked
// face as well; the outline choice stands behind it.

#include "HersheyFonts.h"
#include "TextEncoding.h"

#include <pango/pangocairo.h>

#include <map>
#include <string>

namespace lmrender {

struct FontChoice {
    std::string Families;  // comma-separated, the first installed one wins
    PangoWeight Weight = PANGO_WEIGHT_NORMAL;
    PangoStyle Style = PANGO_STYLE_NORMAL;
    PangoStretch Stretch = PANGO_STRETCH_NORMAL;
    TextEncoding Encoding = TextEncoding::Unicode;
    std::string Hershey;  // the stroked face's file name ("rowmans"); empty: an outline face only
    double Slant = 0.0;   // of the stroked face: x moves by this times y (oblique faces)
};

// Pure: the choice for a font name.
FontChoice ChooseFont(const std::string& name);

// Labels are laid out at this size (device units) and scaled to theirs.
constexpr double kReferenceFontSize = 256.0;

// One face per font name for the life of a rendering, with a pango context
// of its own (pango contexts and font maps belong to one thread).
class FontResolver {
public:
    FontResolver();
    FontResolver(const FontResolver&) = delete;
    FontResolver& operator=(const FontResolver&) = delete;
    ~FontResolver();

    struct Face {
        PangoFontDescription* Description = nullptr;  // at kReferenceFontSize
        double CapHeight = 0.7;                       // height of "H" at size 1
        double Ascent = 0.9;                          // the face's top line above the baseline, at size 1
        double Descent = 0.2;                         // its bottom line below
        TextEncoding Encoding = TextEncoding::Unicode;
        // The stroked face the name asks for, when its file could be read;
        // the outline face above draws what it lacks.
        const HersheyFont* Hershey = nullptr;
        double Slant = 0.0;
    };
    const Face& Get(const std::string& name);
    PangoContext* Context() const { return Ctx; }

private:
    PangoFontMap* Map = nullptr;
    PangoContext* Ctx = nullptr;
    std::map<std::string, Face> Faces;
};

}  // namespace lmrender
