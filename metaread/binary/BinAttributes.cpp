// Line, marker, fill and edge attributes of the picture body. They draw
// nothing: they set the pens and attribute members of the drawing data that
// the next primitives are drawn with, and the parser's own attribute fields.
// Everything set here outlives END PICTURE; BEGIN PICTURE only resets pens 0
// to 3 and the line styles.

#include "binary/CGMBinParser.h"

namespace {

// Pens of the drawing data.
constexpr int kLinePen = 0;
constexpr int kEdgePen = 1;
constexpr int kFillPen = 2;
constexpr int kMarkerPen = 4;

// CGM line or edge type -> index of the line style installed at BEGIN PICTURE.
int LineStyleIndexOfType(int type) {
    switch (type) {
        case 0: return 0;
        case 1: return 1;   // solid
        case 2: return 9;   // dash
        case 3: return 3;   // dot
        case 4: return 4;   // dash-dot
        case 5: return 5;   // dash-dot-dot
        case 9: return 2;
        case 10: return 6;
        case 11: return 6;
        case 12: return 10;
        case 13: return 7;
        default: return 1;
    }
}

// HATCH INDEX -> fill style of the drawing data.
int FillStyleOfHatch(int hatch) {
    switch (hatch) {
        case 1: return 4;  // horizontal
        case 2: return 5;  // vertical
        case 3: return 2;  // positive slope
        case 4: return 3;  // negative slope
        case 5: return 6;  // horizontal and vertical cross
        case 6: return 7;  // positive and negative slope cross
        default: return 4;
    }
}

}  // namespace

void CGMBinParser::ReadLineType() {
    TargetDrawing->LineType = LineStyleIndexOfType(ReadInt(IndexPrecision, true));
}

void CGMBinParser::ReadLineWidth() {
    if (!ReadWidthByMode(LineWidthMode, LineWidth)) Trace("Unhandled LINEWIDTHSPEC.\n");
    TargetDrawing->Pens.SetPenIndexWidth(kLinePen, LineWidth);
}

void CGMBinParser::ReadLineColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kLinePen, c);
}

void CGMBinParser::ReadMarkerType() {
    // Markers are not drawn; the type is read and dropped.
    ReadInt(IndexPrecision, true);
}

void CGMBinParser::ReadMarkerSize() {
    float size = 0.0f;
    if (!ReadWidthByMode(MarkerSizeMode, size)) Trace("Unhandled MARKERSIZESPEC.\n");
}

void CGMBinParser::ReadMarkerColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kMarkerPen, c);
}

void CGMBinParser::ReadInteriorStyle() {
    InteriorStyle = ReadInt(16, true);
    int fill;
    switch (InteriorStyle) {
        case 0: fill = 1; break;  // hollow
        case 1: fill = 0; break;  // solid
        case 2:                   // pattern
        case 3: fill = FillStyleOfHatch(HatchIndex); break;
        default: fill = 1; break;  // empty and unknown draw like hollow
    }
    TargetDrawing->FillStyle = fill;
}

void CGMBinParser::ReadFillColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kFillPen, c);
}

void CGMBinParser::ReadHatchIndex() {
    HatchIndex = ReadInt(IndexPrecision, true);
    if (InteriorStyle == 2 || InteriorStyle == 3) TargetDrawing->FillStyle = FillStyleOfHatch(HatchIndex);
}

void CGMBinParser::ReadEdgeType() {
    TargetDrawing->EdgeType = LineStyleIndexOfType(ReadInt(IndexPrecision, true));
}

void CGMBinParser::ReadEdgeWidth() {
    if (!ReadWidthByMode(EdgeWidthMode, EdgeWidth)) Trace("Unhandled EDGEWIDTHSPEC.\n");
    TargetDrawing->Pens.SetPenIndexWidth(kEdgePen, EdgeWidth);
}

void CGMBinParser::ReadEdgeColour() {
    dg::Color c;
    ReadColour(c);
    TargetDrawing->Pens.SetPenIndexColor(kEdgePen, c);
}

void CGMBinParser::ReadEdgeVisibility() {
    TargetDrawing->EdgeVisible = ReadInt(16, true) == 1;
}
