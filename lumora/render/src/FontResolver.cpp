#include "FontResolver.h"

#include "lmrender/RenderStyle.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace lmrender {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Words of a name that say weight, slant or width, longest first so that
// "bolditalic" is taken whole.
struct StyleWord {
    const char* Word;
    int Weight;  // 0: not a weight
    PangoStyle Style;
    PangoStretch Stretch;
};
const StyleWord kStyleWords[] = {
    {"bolditalic", PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
    {"boldoblique", PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE, PANGO_STRETCH_NORMAL},
    {"mediumitalic", PANGO_WEIGHT_MEDIUM, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
    {"demioblique", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_OBLIQUE, PANGO_STRETCH_NORMAL},
    {"demiitalic", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
    {"lightitalic", PANGO_WEIGHT_LIGHT, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
    {"bookoblique", PANGO_WEIGHT_BOOK, PANGO_STYLE_OBLIQUE, PANGO_STRETCH_NORMAL},
    {"condensed", 0, PANGO_STYLE_NORMAL, PANGO_STRETCH_CONDENSED},
    {"extrabold", PANGO_WEIGHT_ULTRABOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"semibold", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"demibold", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"oblique", 0, PANGO_STYLE_OBLIQUE, PANGO_STRETCH_NORMAL},
    {"regular", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"italic", 0, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
    {"kursiv", 0, PANGO_STYLE_ITALIC, PANGO_STRETCH_NORMAL},
    {"medium", PANGO_WEIGHT_MEDIUM, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"narrow", 0, PANGO_STYLE_NORMAL, PANGO_STRETCH_CONDENSED},
    {"black", PANGO_WEIGHT_HEAVY, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"heavy", PANGO_WEIGHT_HEAVY, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"light", PANGO_WEIGHT_LIGHT, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"roman", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"bold", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"book", PANGO_WEIGHT_BOOK, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
    {"demi", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
};

// Family names of PostScript and office fonts (lower case, letters and
// digits only) and what fontconfig knows them as: its metric aliases map
// these to faces of the same widths (the URW base 35, Liberation, ...).
struct KnownFamily {
    const char* Key;
    const char* Family;
    const char* Generic;
    TextEncoding Encoding;
};
const KnownFamily kKnownFamilies[] = {
    {"times", "Times", "serif", TextEncoding::Unicode},
    {"timesnewroman", "Times New Roman,Times", "serif", TextEncoding::Unicode},
    {"tmsrmn", "Times", "serif", TextEncoding::Unicode},
    {"helvetica", "Helvetica", "sans-serif", TextEncoding::Unicode},
    {"helv", "Helvetica", "sans-serif", TextEncoding::Unicode},
    {"arial", "Arial,Helvetica", "sans-serif", TextEncoding::Unicode},
    {"helveticanarrow", "Helvetica Narrow", "sans-serif", TextEncoding::Unicode},
    {"arialnarrow", "Arial Narrow,Helvetica Narrow", "sans-serif", TextEncoding::Unicode},
    {"courier", "Courier", "monospace", TextEncoding::Unicode},
    {"couriernew", "Courier New,Courier", "monospace", TextEncoding::Unicode},
    {"palatino", "Palatino", "serif", TextEncoding::Unicode},
    {"bookantiqua", "Palatino", "serif", TextEncoding::Unicode},
    {"newcenturyschlbk", "New Century Schoolbook", "serif", TextEncoding::Unicode},
    {"newcenturyschoolbook", "New Century Schoolbook", "serif", TextEncoding::Unicode},
    {"centuryschoolbook", "New Century Schoolbook", "serif", TextEncoding::Unicode},
    {"bookman", "Bookman", "serif", TextEncoding::Unicode},
    {"itcbookman", "Bookman", "serif", TextEncoding::Unicode},
    {"avantgarde", "AvantGarde", "sans-serif", TextEncoding::Unicode},
    {"itcavantgardegothic", "AvantGarde", "sans-serif", TextEncoding::Unicode},
    {"zapfchancery", "ZapfChancery", "serif", TextEncoding::Unicode},
    {"itczapfchancery", "ZapfChancery", "serif", TextEncoding::Unicode},
    {"symbol", "Symbol", "serif", TextEncoding::Symbol},
    {"zapfdingbats", "ZapfDingbats", "sans-serif", TextEncoding::Dingbats},
    {"itczapfdingbats", "ZapfDingbats", "sans-serif", TextEncoding::Dingbats},
    {"dingbats", "ZapfDingbats", "sans-serif", TextEncoding::Dingbats},
    {"serif", "serif", "serif", TextEncoding::Unicode},
    {"sans", "sans-serif", "sans-serif", TextEncoding::Unicode},
    {"sansserif", "sans-serif", "sans-serif", TextEncoding::Unicode},
    {"monospace", "monospace", "monospace", TextEncoding::Unicode},
    {"mono", "monospace", "monospace", TextEncoding::Unicode},
};

const KnownFamily* FindKnown(const std::string& key) {
    for (const KnownFamily& k : kKnownFamilies)
        if (key == k.Key) return &k;
    return nullptr;
}

const StyleWord* TrailingStyleWord(const std::string& lowerKey) {
    for (const StyleWord& w : kStyleWords)
        if (lowerKey.size() > std::strlen(w.Word) && EndsWith(lowerKey, w.Word)) return &w;
    return nullptr;
}

void Apply(const StyleWord& w, FontChoice& choice) {
    if (w.Weight) choice.Weight = static_cast<PangoWeight>(w.Weight);
    if (w.Style != PANGO_STYLE_NORMAL) choice.Style = w.Style;
    if (w.Stretch != PANGO_STRETCH_NORMAL) choice.Stretch = w.Stretch;
}

// The families guessed from the words of a name, for when its own family is
// not installed: a face of PostScript metrics of that kind, then the generic
// family.
const char* GenericFor(const std::string& key) {
    if (Contains(key, "courier") || Contains(key, "mono") || Contains(key, "typewriter") || Contains(key, "fixed") ||
        Contains(key, "console"))
        return "Courier,monospace";
    if (Contains(key, "sans") || Contains(key, "gothic") || Contains(key, "grotesk")) return kFallbackFontFamily;
    if (Contains(key, "times") || Contains(key, "serif") || Contains(key, "roman") || Contains(key, "georgia") ||
        Contains(key, "garamond") || Contains(key, "bookman") || Contains(key, "century") ||
        Contains(key, "palatino") || Contains(key, "schoolbook"))
        return "Times,serif";
    return kFallbackFontFamily;
}

// Hershey faces by the words after "Hershey" (lower case, letters only):
// NCAR's and gnuplot's names of the classic sets and plotutils' face names.
// The outline families stand behind each for what the stroked face lacks.
// Cartographic sets are drawn with their simplex twins, which the data holds.
struct HersheyFace {
    const char* Key;
    const char* File;
    const char* Families;
    PangoStyle Style;
    TextEncoding Encoding;
    double Slant;
};
constexpr double kObliqueSlant = 0.2;
const HersheyFace kHersheyFaces[] = {
    {"cartographicroman", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"cartographicgreek", "greek", "Symbol,serif", PANGO_STYLE_NORMAL, TextEncoding::Symbol, 0.0},
    {"simplexroman", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"simplexgreek", "greeks", "Symbol,serif", PANGO_STYLE_NORMAL, TextEncoding::Symbol, 0.0},
    {"simplexscript", "scripts", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"duplexroman", "rowmand", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"complexroman", "timesr", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"complexitalic", "timesi", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"complexgreek", "greekc", "Symbol,serif", PANGO_STYLE_NORMAL, TextEncoding::Symbol, 0.0},
    {"complexscript", "scriptc", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"complexcyrillic", "cyrilc_1", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"triplexroman", "rowmant", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"triplexitalic", "timesib", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"gothicenglish", "gothiceng", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"gothicgerman", "gothicger", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"gothicitalian", "gothicita", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"serif", "timesr", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"serifitalic", "timesi", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"serifbold", "timesrb", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"serifbolditalic", "timesib", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"sans", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"sansoblique", "rowmans", "Helvetica,sans-serif", PANGO_STYLE_OBLIQUE, TextEncoding::Unicode, kObliqueSlant},
    {"sansbold", "rowmand", "Helvetica,sans-serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"sansboldoblique", "rowmand", "Helvetica,sans-serif", PANGO_STYLE_OBLIQUE, TextEncoding::Unicode, kObliqueSlant},
    {"script", "scripts", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"scriptbold", "scriptc", "Times,serif", PANGO_STYLE_ITALIC, TextEncoding::Unicode, 0.0},
    {"cyrillic", "cyrilc_1", "Times,serif", PANGO_STYLE_NORMAL, TextEncoding::Unicode, 0.0},
    {"cyrillicoblique", "cyrilc_1", "Times,serif", PANGO_STYLE_OBLIQUE, TextEncoding::Unicode, kObliqueSlant},
    {"serifsymbol", "greekc", "Symbol,serif", PANGO_STYLE_NORMAL, TextEncoding::Symbol, 0.0},
    {"serifsymbolitalic", "greekc", "Symbol,serif", PANGO_STYLE_ITALIC, TextEncoding::Symbol, kObliqueSlant},
    {"sanssymbol", "greeks", "Symbol,serif", PANGO_STYLE_NORMAL, TextEncoding::Symbol, 0.0},
    {"sanssymboloblique", "greeks", "Symbol,serif", PANGO_STYLE_OBLIQUE, TextEncoding::Symbol, kObliqueSlant},
};

// The Hershey face a name asks for: "Hershey" and then the face's words, in
// any case, with any separators ("HERSHEY:SIMPLEX_ROMAN",
// "Hershey/Simplex_Roman", "HersheySans-Oblique").
const HersheyFace* FindHershey(const std::string& name) {
    std::string key;
    for (char c : name)
        if (std::isalpha(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string prefix = "hershey";
    if (key.compare(0, prefix.size(), prefix) != 0) return nullptr;
    key.erase(0, prefix.size());
    for (const HersheyFace& f : kHersheyFaces)
        if (key == f.Key) return &f;
    return nullptr;
}

// "Times-BoldItalic" -> "Times", "DejaVu_Sans-Bold.ttf" -> "DejaVu Sans",
// "Hershey:Simplex_Roman" -> "Hershey": the file extension, anything from a
// colon on and trailing style words go, separators become spaces.
std::string CleanFamily(const std::string& name) {
    std::string s = name;
    size_t dot = s.rfind('.');
    if (dot != std::string::npos && s.size() - dot <= 4) s.erase(dot);
    size_t colon = s.find(':');
    if (colon != std::string::npos) s.erase(colon);
    for (char& c : s)
        if (c == '_' || c == '-' || c == ',') c = ' ';
    for (;;) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        size_t space = s.rfind(' ');
        if (space == std::string::npos) break;
        std::string last = Lower(s.substr(space + 1));
        bool style = false;
        for (const StyleWord& w : kStyleWords) style = style || last == w.Word;
        if (!style) break;
        s.erase(space);
    }
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace

FontChoice ChooseFont(const std::string& name) {
    FontChoice choice;
    if (const HersheyFace* h = FindHershey(name)) {
        choice.Families = h->Families;
        choice.Style = h->Style;
        choice.Encoding = h->Encoding;
        choice.Hershey = h->File;
        choice.Slant = h->Slant;
        return choice;
    }
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if ((c == '.' && name.size() - i <= 4) || c == ':') break;  // extension, Hershey variant
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Style words come off the end one by one until a known family is left.
    const KnownFamily* known = FindKnown(key);
    while (!known) {
        const StyleWord* w = TrailingStyleWord(key);
        if (!w) break;
        Apply(*w, choice);
        key.erase(key.size() - std::strlen(w->Word));
        known = FindKnown(key);
    }
    if (known) {
        choice.Families = std::string(known->Family) + "," + known->Generic;
        choice.Encoding = known->Encoding;
        return choice;
    }
    // Style words inside an unknown name ("Arial Bold Italic MT") still count.
    std::string low = Lower(name);
    if (choice.Weight == PANGO_WEIGHT_NORMAL &&
        (Contains(low, "bold") || Contains(low, "black") || Contains(low, "heavy")))
        choice.Weight = PANGO_WEIGHT_BOLD;
    if (choice.Style == PANGO_STYLE_NORMAL) {
        if (Contains(low, "italic"))
            choice.Style = PANGO_STYLE_ITALIC;
        else if (Contains(low, "oblique"))
            choice.Style = PANGO_STYLE_OBLIQUE;
    }
    std::string family = CleanFamily(name);
    const char* generic = GenericFor(Lower(family));
    // "HERSHEY:MATH_SYMBOLS" and the like: no stroked face holds that set.
    if (Lower(name).compare(0, 7, "hershey") == 0) family.clear();
    choice.Families = family.empty() ? std::string(generic) : family + "," + generic;
    return choice;
}

FontResolver::FontResolver() {
    Map = pango_cairo_font_map_new();
    Ctx = pango_font_map_create_context(Map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Advances and capital heights must not snap to whole pixels: the label
    // layout uses them as measurements, at a size other than the drawn one.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(Ctx, options);
    cairo_font_options_destroy(options);
}

FontResolver::~FontResolver() {
    for (auto& f : Faces)
        if (f.second.Description) pango_font_description_free(f.second.Description);
    g_object_unref(Ctx);
    g_object_unref(Map);
}

const FontResolver::Face& FontResolver::Get(const std::string& name) {
    auto it = Faces.find(name);
    if (it != Faces.end()) return it->second;
    FontChoice choice = ChooseFont(name);
    Face face;
    face.Encoding = choice.Encoding;
    if (!choice.Hershey.empty()) {
        face.Hershey = LoadHersheyFont(choice.Hershey);
        face.Slant = choice.Slant;
    }
    face.Description = pango_font_description_new();
    pango_font_description_set_family(face.Description, choice.Families.c_str());
    pango_font_description_set_weight(face.Description, choice.Weight);
    pango_font_description_set_style(face.Description, choice.Style);
    pango_font_description_set_stretch(face.Description, choice.Stretch);
    pango_font_description_set_absolute_size(face.Description, kReferenceFontSize * PANGO_SCALE);
    // The label height is a capital's height: measure the ink of "H".
    PangoLayout* layout = pango_layout_new(Ctx);
    pango_layout_set_font_description(layout, face.Description);
    pango_layout_set_text(layout, "H", 1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    double cap = (pango_layout_get_baseline(layout) - ink.y) / double(PANGO_SCALE) / kReferenceFontSize;
    if (std::isfinite(cap) && cap > 0.1 && cap < 2.0) face.CapHeight = cap;
    g_object_unref(layout);
    // Top and bottom of the character body, for alignment and stacking.
    if (PangoFontMetrics* metrics = pango_context_get_metrics(Ctx, face.Description, nullptr)) {
        double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE) / kReferenceFontSize;
        double descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE) / kReferenceFontSize;
        if (std::isfinite(ascent) && ascent >= face.CapHeight && ascent < 3.0) face.Ascent = ascent;
        if (std::isfinite(descent) && descent >= 0.0 && descent < 2.0) face.Descent = descent;
        pango_font_metrics_unref(metrics);
    }
    return Faces.emplace(name, face).first->second;
}

}  // namespace lmrender
