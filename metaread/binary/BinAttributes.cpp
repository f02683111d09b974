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
// PICTURE (BinPicture.cpp); types not listed draw solid.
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
int LineStyleIndexOfType(int type) {
    constexpr int count = static_cast<int>(sizeof kLineStyleOfType / sizeof kLineStyleOfType[0]);
    return type >= 0 && type < count ? kLineStyleOfType[type] : 1;
}

}  // namespace

void CGMBinParser::ReadLineType() { TargetDrawing->LineType = LineStyleIndexOfType(ReadInt(IndexPrecision, true)); }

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
    TargetDrawing->FillStyle = cgm::FillStyleOf(InteriorStyle, HatchIndex);
}

void CGMBinParser::ReadFillColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kFillPen, c);
    PenColourDefaults.PenSet(cgm::Pen::Fill);
}

void CGMBinParser::ReadHatchIndex() {
    HatchIndex = ReadInt(IndexPrecision, true);
    if (cgm::IsHatched(InteriorStyle)) TargetDrawing->FillStyle = cgm::FillStyleOf(InteriorStyle, HatchIndex);
}

void CGMBinParser::ReadEdgeType() { TargetDrawing->EdgeType = LineStyleIndexOfType(ReadInt(IndexPrecision, true)); }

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
