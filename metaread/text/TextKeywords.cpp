#include "text/TextKeywords.h"

#include <cstring>

const TextKeyword KeywordTable[kTextKeywordCount + 1] = {
    // Class 0: delimiters
    {1, "BEGMF"}, {2, "ENDMF"}, {3, "BEGPIC"}, {4, "BEGPICBODY"}, {5, "ENDPIC"},
    // Class 1: metafile descriptor
    {129, "MFVERSION"}, {131, "VDCTYPE"}, {132, "INTEGERPREC"}, {133, "REALPREC"},
    {134, "INDEXPREC"}, {135, "COLRPREC"}, {136, "COLRINDEXPREC"}, {137, "MAXCOLRINDEX"},
    {138, "COLRVALUEEXT"}, {140, "BEGMFDEFAULTS"}, {152, "ENDMFDEFAULTS"}, {141, "FONTLIST"},
    // Class 2: picture descriptor
    {257, "SCALEMODE"}, {258, "COLRMODE"}, {259, "LINEWIDTHMODE"}, {260, "MARKERSIZEMODE"},
    {261, "EDGEWIDTHMODE"}, {262, "VDCEXT"}, {263, "BACKCOLR"},
    // Class 3: control
    {385, "VDCINTEGERPREC"}, {386, "VDCREALPREC"},
    // Class 4: graphical primitives
    {513, "LINE"}, {513, "INCRLINE"}, {514, "DISJTLINE"}, {514, "INCRDISJTLINE"},
    {515, "MARKER"}, {515, "INCRMARKER"}, {516, "TEXT"}, {517, "RESTRTEXT"}, {518, "APNDTEXT"},
    {519, "POLYGON"}, {519, "INCRPOLYGON"}, {520, "POLYGONSET"}, {520, "INCRPOLYGONSET"},
    {523, "RECT"}, {524, "CIRCLE"}, {525, "ARC3PT"}, {526, "ARC3PTCLOSE"}, {527, "ARCCTR"},
    {528, "ARCCTRCLOSE"}, {529, "ELLIPSE"}, {530, "ELLIPARC"}, {531, "ELLIPARCCLOSE"},
    {532, "ARCCTRREV"}, {534, "HYPERBARC"}, {538, "POLYBEZIER"}, {539, "SYMBOL"},
    {539, "INCRSYMBOL"},
    // Class 5: attributes
    {642, "LINETYPE"}, {643, "LINEWIDTH"}, {644, "LINECOLR"}, {646, "MARKERTYPE"},
    {647, "MARKERSIZE"}, {648, "MARKERCOLR"}, {650, "TEXTFONTINDEX"}, {652, "CHAREXPAN"},
    {653, "CHARSPACE"}, {654, "TEXTCOLR"}, {655, "CHARHEIGHT"}, {656, "CHARORI"},
    {657, "TEXTPATH"}, {658, "TEXTALIGN"}, {662, "INTSTYLE"}, {663, "FILLCOLR"},
    {664, "HATCHINDEX"}, {667, "EDGETYPE"}, {668, "EDGEWIDTH"}, {669, "EDGECOLR"},
    {670, "EDGEVIS"}, {674, "COLRTABLE"},
    {0, "NONOP"},
};

namespace {

// Open addressing over a power-of-two table about three times the keyword
// count, so a lookup is one FNV-1a hash and about one string comparison.
constexpr unsigned kSlots = 256;

uint32_t Hash(const char* s, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(s[i]);
        h *= 16777619u;
    }
    return h;
}

struct KeywordIndex {
    uint8_t Slot[kSlots] = {};  // table index + 1; 0 is free
    uint8_t Length[kTextKeywordCount] = {};

    KeywordIndex() {
        for (int i = 0; i < kTextKeywordCount; ++i) {
            size_t n = std::strlen(KeywordTable[i].Name);
            Length[i] = static_cast<uint8_t>(n);
            unsigned s = Hash(KeywordTable[i].Name, n) & (kSlots - 1);
            while (Slot[s]) s = (s + 1) & (kSlots - 1);
            Slot[s] = static_cast<uint8_t>(i + 1);
        }
    }
};

const KeywordIndex& Index() {
    static const KeywordIndex index;
    return index;
}

}  // namespace

int FindTextKeyword(const char* name, size_t length) {
    if (length == 0 || length >= sizeof(KeywordTable[0].Name)) return -1;
    const KeywordIndex& index = Index();
    unsigned s = Hash(name, length) & (kSlots - 1);
    // The table is never full, so a free slot ends every probe sequence.
    while (int entry = index.Slot[s]) {
        int i = entry - 1;
        if (index.Length[i] == length && std::memcmp(KeywordTable[i].Name, name, length) == 0) return i;
        s = (s + 1) & (kSlots - 1);
    }
    return -1;
}
