#pragma once
// Turns a label's font name into a cairo toy font face: the family itself
// when fontconfig has it, otherwise a generic family guessed from the name
// (serif, monospace, sans-serif), with weight and slant taken from words in
// the name ("Bold", "Italic", "Oblique").

#include <cairo.h>

#include <map>
#include <string>

namespace lmrender {

struct FontChoice {
    std::string Family;
    cairo_font_slant_t Slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t Weight = CAIRO_FONT_WEIGHT_NORMAL;
};

// Pure: the choice for a name, given whether fontconfig knows a family.
FontChoice ChooseFont(const std::string& name, bool (*familyInstalled)(const std::string&));

// True when fontconfig matches `family` to a font of that very family.
bool FamilyInstalled(const std::string& family);

// Caches one face per font name for the life of a rendering.
class FontResolver {
public:
    FontResolver() = default;
    FontResolver(const FontResolver&) = delete;
    FontResolver& operator=(const FontResolver&) = delete;
    ~FontResolver();

    struct Face {
        cairo_font_face_t* FontFace = nullptr;
        double CapHeight = 0.7;  // height of "H" at size 1
    };
    const Face& Get(const std::string& name);

private:
    std::map<std::string, Face> Faces;
};

}  // namespace lmrender
