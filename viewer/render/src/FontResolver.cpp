/*
 * Picks a font face for a label's font name and measures its capital height. FontResolver::Get
 * looks in its cache first; on a miss ChooseFont reads weight and slant from the name, strips the
 * name to a family and asks FamilyInstalled about it. A family that is not installed is replaced
 * by a generic one. The resolver owns the faces it makes, so they must not be used after it is
 * gone.
 */
#include "FontResolver.h"

#include "lmrender/RenderStyle.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace lmrender {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

// Strips a file extension and words for style, and turns separators into
// spaces: "Times-BoldItalic" -> "Times", "arial.ttf" -> "arial".
std::string BaseFamily(const std::string& name) {
    // The extension goes only if it is at most four bytes with its dot: "arial.ttf" has nine bytes
    // and its dot at 5, so 4 are cut. A colon and what follows it go too.
    std::string s = name;
    size_t dot = s.rfind('.');
    if (dot != std::string::npos && s.size() - dot <= 4) s.erase(dot);
    size_t colon = s.find(':');
    if (colon != std::string::npos) s.erase(colon);
    for (char& c : s)
        if (c == '_' || c == '-' || c == ',') c = ' ';
    // The joined words come first. If "italic" were tried before "bolditalic", "Times BoldItalic"
    // would be left as "Times Bold".
    static const char* kStyleWords[] = {"bolditalic", "boldoblique", "bold", "italic", "oblique", "regular", "roman"};
    std::string low = Lower(s);
    for (const char* w : kStyleWords) {
        size_t at = low.find(w);
        // Only a trailing style word: "Roman" alone is a family ("Times Roman").
        if (at != std::string::npos && at > 0 && at + std::char_traits<char>::length(w) == low.size()) {
            // Both strings are cut at the same place, so that positions found in the lower-case
            // copy keep fitting the original.
            s.erase(at);
            low.erase(at);
        }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace

FontChoice ChooseFont(const std::string& name, bool (*familyInstalled)(const std::string&)) {
    FontChoice choice;
    // Weight and slant are read from the full name, because BaseFamily removes the very words they
    // depend on.
    std::string low = Lower(name);
    if (Contains(low, "bold") || Contains(low, "black") || Contains(low, "heavy")) choice.Weight = CAIRO_FONT_WEIGHT_BOLD;
    if (Contains(low, "italic")) choice.Slant = CAIRO_FONT_SLANT_ITALIC;
    else if (Contains(low, "oblique")) choice.Slant = CAIRO_FONT_SLANT_OBLIQUE;
    std::string family = BaseFamily(name);
    // With a null familyInstalled the choice goes straight to the generic families.
    if (!family.empty() && familyInstalled && familyInstalled(family)) {
        choice.Family = family;
        return choice;
    }
    // The order of the tests matters: "DejaVu Sans Mono" must meet "mono" first to become
    // monospace, and "MS Sans Serif" contains "serif" but becomes sans-serif through the inner
    // test.
    std::string f = Lower(family);
    if (Contains(f, "courier") || Contains(f, "mono") || Contains(f, "typewriter") || Contains(f, "fixed"))
        choice.Family = "monospace";
    else if (Contains(f, "times") || Contains(f, "serif") || Contains(f, "roman") || Contains(f, "georgia") ||
             Contains(f, "garamond") || Contains(f, "bookman") || Contains(f, "century") || Contains(f, "palatino"))
        choice.Family = Contains(f, "sans") ? "sans-serif" : "serif";
    else
        choice.Family = kFallbackFontFamily;
    return choice;
}

bool FamilyInstalled(const std::string& family) {
    if (family.empty()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Fontconfig answers with the nearest font it has, so a match alone proves nothing. The family
    // names of the match are compared with the one asked for, ignoring case; a font can carry
    // several names, hence the loop.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* got = nullptr;
        for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i)
            found = got && Lower(reinterpret_cast<const char*>(got)) == Lower(family);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

FontResolver::~FontResolver() {
    for (auto& f : Faces)
        if (f.second.FontFace) cairo_font_face_destroy(f.second.FontFace);
}

// The returned reference stays good while other names are added, since a std::map does not move
// its entries. Names are cached as spelled, so "Arial" and "arial" get an entry each.
const FontResolver::Face& FontResolver::Get(const std::string& name) {
    auto it = Faces.find(name);
    if (it != Faces.end()) return it->second;
    FontChoice choice = ChooseFont(name, FamilyInstalled);
    Face face;
    face.FontFace = cairo_toy_font_face_create(choice.Family.c_str(), choice.Slant, choice.Weight);
    // Measure "H" on a scratch surface: the label height is a capital's height.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_set_font_face(cr, face.FontFace);
    // Measured at size 1000 and divided back, so that rounding to whole units hardly shows in the
    // result.
    cairo_set_font_size(cr, 1000.0);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "H", &ext);
    // The bearing is negative for a glyph that rises above the baseline: -716 gives a height of
    // 0.716. A failed measurement, or a height of 100 or less, leaves the default of 0.7.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && -ext.y_bearing > 100.0 && std::isfinite(ext.y_bearing))
        face.CapHeight = -ext.y_bearing / 1000.0;
    // The context drops only its own reference; the one held in face passes to the cache and is
    // released by the destructor.
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return Faces.emplace(name, face).first->second;
}

}  // namespace lmrender
