#include "text/TextKeywords.h"

#include <cstring>

const TextKeyword KeywordTable[kTextKeywordCount + 1] = {
    // Class 0: delimiters
    {cgm::kBeginMetafile, "BEGMF"},
    {cgm::kEndMetafile, "ENDMF"},
    {cgm::kBeginPicture, "BEGPIC"},
    {cgm::kBeginPictureBody, "BEGPICBODY"},
    {cgm::kEndPicture, "ENDPIC"},
    {cgm::kBeginFigure, "BEGFIGURE"},
    {cgm::kEndFigure, "ENDFIGURE"},
    {cgm::kBeginApplicationStructure, "BEGAPS"},
    {cgm::kBeginApplicationStructureBody, "BEGAPSBODY"},
    {cgm::kEndApplicationStructure, "ENDAPS"},
    // Class 1: metafile descriptor
    {cgm::kMetafileVersion, "MFVERSION"},
    {cgm::kMetafileDescription, "MFDESC"},
    {cgm::kVdcType, "VDCTYPE"},
    {cgm::kIntegerPrecision, "INTEGERPREC"},
    {cgm::kRealPrecision, "REALPREC"},
    {cgm::kIndexPrecision, "INDEXPREC"},
    {cgm::kColourPrecision, "COLRPREC"},
    {cgm::kColourIndexPrecision, "COLRINDEXPREC"},
    {cgm::kMaximumColourIndex, "MAXCOLRINDEX"},
    {cgm::kColourValueExtent, "COLRVALUEEXT"},
    {cgm::kMetafileDefaultsReplacement, "BEGMFDEFAULTS"},
    {kEndMetafileDefaults, "ENDMFDEFAULTS"},
    {cgm::kFontList, "FONTLIST"},
    // Class 2: picture descriptor
    {cgm::kScalingMode, "SCALEMODE"},
    {cgm::kColourSelectionMode, "COLRMODE"},
    {cgm::kLineWidthSpecificationMode, "LINEWIDTHMODE"},
    {cgm::kMarkerSizeSpecificationMode, "MARKERSIZEMODE"},
    {cgm::kEdgeWidthSpecificationMode, "EDGEWIDTHMODE"},
    {cgm::kVdcExtent, "VDCEXT"},
    {cgm::kBackgroundColour, "BACKCOLR"},
    {cgm::kLineAndEdgeTypeDefinition, "LINEEDGETYPEDEF"},
    // Class 3: control
    {cgm::kVdcIntegerPrecision, "VDCINTEGERPREC"},
    {cgm::kVdcRealPrecision, "VDCREALPREC"},
    {cgm::kClipRectangle, "CLIPRECT"},
    {cgm::kClipIndicator, "CLIP"},
    {cgm::kMitreLimit, "MITRELIMIT"},
    // Class 4: graphical primitives
    {cgm::kPolyline, "LINE"},
    {cgm::kPolyline, "INCRLINE"},
    {cgm::kDisjointPolyline, "DISJTLINE"},
    {cgm::kDisjointPolyline, "INCRDISJTLINE"},
    {cgm::kPolymarker, "MARKER"},
    {cgm::kPolymarker, "INCRMARKER"},
    {cgm::kText, "TEXT"},
    {cgm::kRestrictedText, "RESTRTEXT"},
    {cgm::kAppendText, "APNDTEXT"},
    {cgm::kPolygon, "POLYGON"},
    {cgm::kPolygon, "INCRPOLYGON"},
    {cgm::kPolygonSet, "POLYGONSET"},
    {cgm::kPolygonSet, "INCRPOLYGONSET"},
    {cgm::kCellArray, "CELLARRAY"},
    {cgm::kRectangle, "RECT"},
    {cgm::kCircle, "CIRCLE"},
    {cgm::kCircularArc3Point, "ARC3PT"},
    {cgm::kCircularArc3PointClose, "ARC3PTCLOSE"},
    {cgm::kCircularArcCentre, "ARCCTR"},
    {cgm::kCircularArcCentreClose, "ARCCTRCLOSE"},
    {cgm::kEllipse, "ELLIPSE"},
    {cgm::kEllipticalArc, "ELLIPARC"},
    {cgm::kEllipticalArcClose, "ELLIPARCCLOSE"},
    {cgm::kCircularArcCentreReversed, "ARCCTRREV"},
    {cgm::kHyperbolicArc, "HYPERBARC"},
    {cgm::kParabolicArc, "PARABARC"},
    {cgm::kPolybezier, "POLYBEZIER"},
    {cgm::kPolysymbol, "SYMBOL"},
    {cgm::kPolysymbol, "INCRSYMBOL"},
    // Class 5: attributes
    {cgm::kLineType, "LINETYPE"},
    {cgm::kLineWidth, "LINEWIDTH"},
    {cgm::kLineColour, "LINECOLR"},
    {cgm::kMarkerType, "MARKERTYPE"},
    {cgm::kMarkerSize, "MARKERSIZE"},
    {cgm::kMarkerColour, "MARKERCOLR"},
    {cgm::kTextFontIndex, "TEXTFONTINDEX"},
    {cgm::kCharacterExpansionFactor, "CHAREXPAN"},
    {cgm::kCharacterSpacing, "CHARSPACE"},
    {cgm::kTextColour, "TEXTCOLR"},
    {cgm::kCharacterHeight, "CHARHEIGHT"},
    {cgm::kCharacterOrientation, "CHARORI"},
    {cgm::kTextPath, "TEXTPATH"},
    {cgm::kTextAlignment, "TEXTALIGN"},
    {cgm::kRestrictedTextType, "RESTRTEXTTYPE"},
    {cgm::kInteriorStyle, "INTSTYLE"},
    {cgm::kFillColour, "FILLCOLR"},
    {cgm::kHatchIndex, "HATCHINDEX"},
    {cgm::kPatternIndex, "PATINDEX"},
    {cgm::kEdgeType, "EDGETYPE"},
    {cgm::kEdgeWidth, "EDGEWIDTH"},
    {cgm::kEdgeColour, "EDGECOLR"},
    {cgm::kEdgeVisibility, "EDGEVIS"},
    {cgm::kColourTable, "COLRTABLE"},
    {cgm::kLineCap, "LINECAP"},
    {cgm::kLineJoin, "LINEJOIN"},
    {cgm::kEdgeCap, "EDGECAP"},
    {cgm::kEdgeJoin, "EDGEJOIN"},
    // Class 9: application structure descriptor
    {cgm::kApplicationStructureAttribute, "APSATTR"},
    {cgm::kNoOp, "NONOP"},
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
