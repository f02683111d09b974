// Stage 2: the picture descriptor, the start of a picture with the metafile
// defaults restored, and the colour table.

#include "text/CGMTextParser.h"

namespace {

struct LineStyleEntry {
    lm2d::LineStyle::PatternType Pattern;
    int Count;
    float Dashes[8];
};

// The line styles every picture starts with, by LINETYPE index.
const LineStyleEntry kLineStyles[10] = {
    {lm2d::LineStyle::PatternType(1), 0, {}},
    {lm2d::LineStyle::PatternType(0), 0, {}},
    {lm2d::LineStyle::PatternType(3), 2, {0.5f, 0.5f}},
    {lm2d::LineStyle::PatternType(3), 4, {0.0f, 0.5f, 0.0f, 0.5f}},
    {lm2d::LineStyle::PatternType(3), 4, {0.6f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::PatternType(3), 6, {0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::PatternType(3), 4, {0.4f, 0.2f, 0.2f, 0.2f}},
    {lm2d::LineStyle::PatternType(3), 6, {0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}},
    {lm2d::LineStyle::PatternType(3), 8, {0.25f, 0.15f, 0.0f, 0.15f, 0.15f, 0.15f, 0.0f, 0.15f}},
    {lm2d::LineStyle::PatternType(3), 2, {0.7f, 0.3f}},
};

}  // namespace

int CGMTextParser::InteriorStyleFromKeyword(const std::string& keyword) {
    if (keyword == "HOLLOW") return 0;
    if (keyword == "SOLID") return 1;
    if (keyword == "PATTERN") return 2;
    if (keyword == "HATCH") return 3;
    return 4;
}

int CGMTextParser::FillStyleFor(int interiorStyle) {
    switch (interiorStyle) {
        case 1:
            return 0;
        case 2:
        case 3:
            return 4;
        default:
            return 1;
    }
}

void CGMTextParser::ReadPictureDescriptor() {
    if (Stop) return;
    if (ElementCode == 4) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    for (;;) {
        switch (ElementCode) {
            case 2:  // ENDMF
                State = cgm::WalkState::MetafileEnded;
                return;
            case 3:  // BEGPIC
                StartPicture();
                break;
            case 257:  // SCALEMODE
                ReadScaleMode(false);
                break;
            case 258:  // COLRMODE
                ReadColourModeKeyword();
                break;
            case 259: {  // LINEWIDTHMODE
                int mode = ReadWidthModeKeyword();
                if (mode >= 0) {
                    LineWidthMode = DefaultLineWidthMode = mode;
                    TargetDrawing->LineWidthUnit = mode == 0 ? 3 : 1;
                }
                break;
            }
            case 261: {  // EDGEWIDTHMODE
                int mode = ReadWidthModeKeyword();
                if (mode >= 0) {
                    EdgeWidthMode = DefaultEdgeWidthMode = mode;
                    TargetDrawing->EdgeWidthUnit = mode == 0 ? 3 : 1;
                }
                break;
            }
            case 262:  // VDCEXT
                ReadVdcExtent();
                break;
            case 263:  // BACKCOLR
                ReadDirectColour(BackgroundColour);
                TargetDrawing->Background = BackgroundColour;
                TargetDrawing->HasBackground = true;
                break;
            case 674:  // COLRTABLE
                ReadColourTable();
                break;
            default:
                break;
        }
        if (Stop) return;
        SkipElement();
        ReadElementName();
        if (ElementCode == 4) break;
    }
    State = cgm::WalkState::PictureBody;
}

void CGMTextParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    for (unsigned i = 0; i < 10; ++i) {
        lm2d::LineStyle style;
        style.Set(kLineStyles[i].Pattern, kLineStyles[i].Count, kLineStyles[i].Dashes);
        TargetDrawing->LineStyles.SetLineStyleIndex(i, style);
    }
    static const int kPenOrder[4] = {1, 0, 2, 3};
    for (int pen : kPenOrder) TargetDrawing->Pens.SetPenIndexColor(pen, dg::Color(0.0f, 0.0f, 0.0f, 1.0f));
    for (int pen : kPenOrder) TargetDrawing->Pens.SetPenIndexWidth(pen, 0.0f);
    ApplyMetafileDefaults();
}

void CGMTextParser::ApplyMetafileDefaults() {
    VdcRealRange[0] = DefaultVdcRealRange[0];
    VdcRealRange[1] = DefaultVdcRealRange[1];
    VdcIntegerRange[0] = DefaultVdcIntegerRange[0];
    VdcIntegerRange[1] = DefaultVdcIntegerRange[1];
    LineWidthMode = DefaultLineWidthMode;
    EdgeWidthMode = DefaultEdgeWidthMode;
    if (LineWidth != DefaultLineWidth) {
        LineWidth = DefaultLineWidth;
        TargetDrawing->Pens.SetPenIndexWidth(0, LineWidth);
    }
    if (EdgeWidth != DefaultEdgeWidth) {
        EdgeWidth = DefaultEdgeWidth;
        TargetDrawing->Pens.SetPenIndexWidth(1, EdgeWidth);
    }
    if (InteriorStyle != DefaultInteriorStyle) {
        InteriorStyle = DefaultInteriorStyle;
        TargetDrawing->FillStyle = FillStyleFor(InteriorStyle);
    }
    if (BackgroundColour != DefaultBackgroundColour) {
        BackgroundColour = DefaultBackgroundColour;
        TargetDrawing->Background = BackgroundColour;
        TargetDrawing->HasBackground = true;
    }
    CoordinateScale = DefaultCoordinateScale;
    ScaleMode = DefaultScaleMode;
}

void CGMTextParser::ReadColourTable() {
    int start = 0;
    if (!ReadInteger(nullptr, start) || EndOfElement) return;
    // Every pass consumes a token or ends the element, so the loop is bounded
    // by the input even for a start index far below zero.
    for (long long i = start; i < ColourTableSize && !Stop; ++i) {
        dg::Color colour(0.0f, 0.0f, 0.0f, 1.0f);
        // A terminator after a blank ends the list without a colour.
        if (ReadDirectColourCount(colour) > 0 && i >= 0 && i < static_cast<long long>(ColourTable.size()))
            ColourTable[static_cast<size_t>(i)] = colour;
        if (EndOfElement) break;
    }
}
