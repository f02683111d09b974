// Line, marker, fill and edge attributes of the picture body. They draw
// nothing: they set the pens and attribute members of the drawing data that
// the next primitives are drawn with, and the parser's own attribute fields.
// Everything set here outlives END PICTURE; BEGIN PICTURE only resets pens 0
// to 3 and the line styles.

#include "binary/CGMBinParser.h"

namespace {

constexpr int kLinePen = cgm::PenIndex(cgm::Pen::Line);
constexpr int kEdgePen = cgm::PenIndex(cgm::Pen::Edge);
constexpr int kFillPen = cgm::PenIndex(cgm::Pen::Fill);
constexpr int kMarkerPen = cgm::PenIndex(cgm::Pen::Marker);

// CGM line or edge type -> index of the line style installed at BEGIN
// PICTURE (BinPicture.cpp); positive types not listed draw solid.
constexpr int kLineStyleOfType[] = {
    0,   // 0
    1,   // 1 solid
    9,   // 2 dash
    3,   // 3 dot
    4,   // 4 dash-dot
    5,   // 5 dash-dot-dot
    1,   // 6
    1,   // 7
    1,   // 8
    2,   // 9
    6,   // 10
    6,   // 11
    10,  // 12
    7,   // 13
};

// HATCH INDEX 1 to 6 -> fill style of the drawing data; other indexes hatch
// horizontally.
constexpr cgm::FillStyle kFillStyleOfHatch[] = {
    cgm::FillStyle::HatchHorizontal,     // 1 horizontal
    cgm::FillStyle::HatchVertical,       // 2 vertical
    cgm::FillStyle::HatchPositiveSlope,  // 3 positive slope
    cgm::FillStyle::HatchNegativeSlope,  // 4 negative slope
    cgm::FillStyle::HatchCross,          // 5 horizontal and vertical cross
    cgm::FillStyle::HatchDiagonalCross,  // 6 positive and negative slope cross
};
int FillStyleOfHatch(int hatch) {
    constexpr int count = static_cast<int>(sizeof kFillStyleOfHatch / sizeof kFillStyleOfHatch[0]);
    return cgm::FillStyleCode(hatch >= 1 && hatch <= count ? kFillStyleOfHatch[hatch - 1]
                                                           : cgm::FillStyle::HatchHorizontal);
}

bool Hatched(int interiorStyle) {
    return interiorStyle == static_cast<int>(cgm::InteriorStyle::Pattern) ||
           interiorStyle == static_cast<int>(cgm::InteriorStyle::Hatch);
}

}  // namespace

// Negative (private) types draw as the picture defines them, or dashed when
// it does not.
int CGMBinParser::LineStyleOfType(int type) const {
    constexpr int count = static_cast<int>(sizeof kLineStyleOfType / sizeof kLineStyleOfType[0]);
    if (type < 0) return cgm::PictureControls::StyleOfNegativeType(Controls.Current, type);
    return type < count ? kLineStyleOfType[type] : 1;
}

void CGMBinParser::ReadLineType() { TargetDrawing->LineType = LineStyleOfType(ReadInt(IndexPrecision, true)); }

void CGMBinParser::ReadLineWidth() {
    if (!ReadWidthByMode(LineWidthMode, LineWidth)) Trace("Unhandled LINEWIDTHSPEC.\n");
    TargetDrawing->Pens.SetPenIndexWidth(kLinePen, LineWidth);
}

void CGMBinParser::ReadLineColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kLinePen, c);
    PenColourDefaults.PenSet(cgm::Pen::Line);
}

void CGMBinParser::ReadMarkerType() { Marker.Type = ReadInt(IndexPrecision, true); }

void CGMBinParser::ReadMarkerSize() {
    float size = 0.0f;
    if (ReadWidthByMode(MarkerSizeMode, size))
        Marker.Size = size;
    else
        Trace("Unhandled MARKERSIZESPEC.\n");
}

void CGMBinParser::ReadMarkerColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kMarkerPen, c);
    PenColourDefaults.PenSet(cgm::Pen::Marker);
}

void CGMBinParser::ReadInteriorStyle() {
    InteriorStyle = ReadInt(16, true);
    // Empty and unknown styles draw like hollow.
    int fill = cgm::FillStyleCode(cgm::FillStyle::Hollow);
    if (InteriorStyle == static_cast<int>(cgm::InteriorStyle::Solid))
        fill = cgm::FillStyleCode(cgm::FillStyle::Solid);
    else if (Hatched(InteriorStyle))
        fill = FillStyleOfHatch(HatchIndex);
    TargetDrawing->FillStyle = fill;
}

void CGMBinParser::ReadFillColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kFillPen, c);
    PenColourDefaults.PenSet(cgm::Pen::Fill);
}

void CGMBinParser::ReadHatchIndex() {
    HatchIndex = ReadInt(IndexPrecision, true);
    if (Hatched(InteriorStyle)) TargetDrawing->FillStyle = FillStyleOfHatch(HatchIndex);
}

void CGMBinParser::ReadEdgeType() { TargetDrawing->EdgeType = LineStyleOfType(ReadInt(IndexPrecision, true)); }

void CGMBinParser::ReadEdgeWidth() {
    if (!ReadWidthByMode(EdgeWidthMode, EdgeWidth)) Trace("Unhandled EDGEWIDTHSPEC.\n");
    TargetDrawing->Pens.SetPenIndexWidth(kEdgePen, EdgeWidth);
}

void CGMBinParser::ReadEdgeColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kEdgePen, c);
    PenColourDefaults.PenSet(cgm::Pen::Edge);
}

void CGMBinParser::ReadEdgeVisibility() { TargetDrawing->EdgeVisible = ReadInt(16, true) == 1; }
