// Stage 2: the picture descriptor, the start of a picture with the metafile
// defaults restored, and the colour table.

#include "text/CGMTextParser.h"

namespace {

struct LineStyleEntry {
    lm2d::LineStyle::PatternType Pattern;
    int Count;
    float Dashes[8];
};

// What every picture of the clear-text encoding starts with: these line
// styles, then the pens below made black and of width 0, then the metafile
// defaults (ApplyMetafileDefaults).
//
// The binary encoding installs a table of its own on purpose: the clear-text
// body stores LINETYPE as written, so this table is indexed by the CGM line
// type itself (1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot), while the
// binary body maps each type onto its eleven styles. The dot (3) and style 6
// keep their own dash values here, as clear-text drawings have always shown them.
const LineStyleEntry kPictureLineStyles[10] = {
    {lm2d::LineStyle::INVISIBLE, 0, {}},
    {lm2d::LineStyle::SOLID, 0, {}},
    {lm2d::LineStyle::DASHED, 2, {0.5f, 0.5f}},
    {lm2d::LineStyle::DASHED, 4, {0.0f, 0.5f, 0.0f, 0.5f}},
    {lm2d::LineStyle::DASHED, 4, {0.6f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 6, {0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 4, {0.4f, 0.2f, 0.2f, 0.2f}},
    {lm2d::LineStyle::DASHED, 6, {0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}},
    {lm2d::LineStyle::DASHED, 8, {0.25f, 0.15f, 0.0f, 0.15f, 0.15f, 0.15f, 0.0f, 0.15f}},
    {lm2d::LineStyle::DASHED, 2, {0.7f, 0.3f}},
};

// Reset in this order, as in the binary encoding; the marker pen is left alone.
const cgm::Pen kPictureStartPens[4] = {cgm::Pen::Edge, cgm::Pen::Line, cgm::Pen::Fill, cgm::Pen::Text};

}  // namespace

void CGMTextParser::ReadPictureDescriptor() {
    if (Stop) return;
    if (ElementCode == cgm::kBeginPictureBody) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    for (;;) {
        lm2d::DrawingData& drawing = *TargetDrawing;
        switch (ElementCode) {
            case cgm::kEndMetafile: State = cgm::WalkState::MetafileEnded; return;
            case cgm::kBeginPicture: StartPicture(); break;
            case cgm::kScalingMode: ReadScaleMode(Stage::PictureDescriptor); break;
            case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
            case cgm::kLineWidthSpecificationMode:
                ReadWidthMode(Stage::PictureDescriptor, LineWidthMode, DefaultLineWidthMode, drawing.LineWidthUnit);
                break;
            case cgm::kEdgeWidthSpecificationMode:
                ReadWidthMode(Stage::PictureDescriptor, EdgeWidthMode, DefaultEdgeWidthMode, drawing.EdgeWidthUnit);
                break;
            case cgm::kVdcExtent: ReadVdcExtent(Stage::PictureDescriptor); break;
            case cgm::kMarkerSizeSpecificationMode: ReadMarkerSizeMode(); break;
            case cgm::kBackgroundColour: ReadBackgroundColour(Stage::PictureDescriptor); break;
            case cgm::kColourTable: ReadColourTable(); break;
            default:  // the VDC precisions, attributes and primitives
                break;
        }
        if (Stop) return;
        SkipElement();
        ReadElementName();
        if (ElementCode == cgm::kBeginPictureBody) break;
    }
    State = cgm::WalkState::PictureBody;
}

void CGMTextParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    unsigned index = 0;
    for (const LineStyleEntry& entry : kPictureLineStyles) {
        lm2d::LineStyle style;
        style.Set(entry.Pattern, entry.Count, entry.Dashes);
        TargetDrawing->LineStyles.SetLineStyleIndex(index++, style);
    }
    for (cgm::Pen pen : kPictureStartPens) TargetDrawing->Pens.SetPenIndexColor(cgm::PenIndex(pen), kBlack);
    for (cgm::Pen pen : kPictureStartPens) TargetDrawing->Pens.SetPenIndexWidth(cgm::PenIndex(pen), 0.0f);
    ApplyMetafileDefaults();
    SetPictureVdcExtent();
    PenColourDefaults.StartPicture();
    PenColourDefaults.Apply(TargetDrawing->Pens, ColourTable, ColourSelectionMode);
}

// The extent a picture without VDCEXT has: that of the defaults block, or
// the default one of the VDC type.
void CGMTextParser::SetPictureVdcExtent() {
    double v[4] = {0.0, 0.0, VdcType == 1 ? 1.0 : 32767.0, VdcType == 1 ? 1.0 : 32767.0};
    if (HaveDefaultVdcExtent)
        for (int i = 0; i < 4; ++i) v[i] = DefaultVdcExtent[i];
    const double s = CoordinateScale;
    Marker.SetExtent(v[0] * s, v[1] * s, v[2] * s, v[3] * s);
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
        TargetDrawing->Pens.SetPenIndexWidth(cgm::PenIndex(cgm::Pen::Line), LineWidth);
    }
    if (EdgeWidth != DefaultEdgeWidth) {
        EdgeWidth = DefaultEdgeWidth;
        TargetDrawing->Pens.SetPenIndexWidth(cgm::PenIndex(cgm::Pen::Edge), EdgeWidth);
    }
    // The fill style follows the restored interior style also when it did
    // not change: a defaults block's style reaches the first picture.
    InteriorStyle = DefaultInteriorStyle;
    HatchIndex = DefaultHatchIndex;
    TargetDrawing->FillStyle = CurrentFillStyle();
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
    PenColourDefaults.Apply(TargetDrawing->Pens, ColourTable, ColourSelectionMode);
}
