// Line, marker, fill and edge attributes of the picture body. They draw
// nothing: each decodes its parameters and hands them to the shared
// attribute state (core/AttributeState.h), which sets the pens and attribute
// members of the drawing data that the next primitives are drawn with.
// Everything set here holds to the end of its picture; BEGIN PICTURE puts
// it back to its default. In the defaults replacement the same handlers set
// the defaults.

#include "binary/CGMBinParser.h"

void CGMBinParser::ReadLineType() { Attributes.SetLineType(ReadInt(IndexPrecision, true), *TargetDrawing); }

void CGMBinParser::ReadLineWidth() {
    float width = Attributes.LineWidth;
    if (!ReadWidthByMode(Attributes.LineWidthMode, width)) Trace("Unhandled LINEWIDTHSPEC.\n");
    Attributes.SetLineWidth(width, *TargetDrawing);
}

void CGMBinParser::ReadLineColour() { ReadPenColour(cgm::Pen::Line); }

void CGMBinParser::ReadMarkerType() { Attributes.Marker.Type = ReadInt(IndexPrecision, true); }

void CGMBinParser::ReadMarkerSize() {
    float size = 0.0f;
    if (ReadWidthByMode(Attributes.MarkerSizeMode, size))
        Attributes.Marker.Size = size;
    else
        Trace("Unhandled MARKERSIZESPEC.\n");
}

void CGMBinParser::ReadMarkerColour() { ReadPenColour(cgm::Pen::Marker); }

void CGMBinParser::ReadInteriorStyle() { Attributes.SetInteriorStyle(ReadInt(16, true), *TargetDrawing); }

void CGMBinParser::ReadFillColour() { ReadPenColour(cgm::Pen::Fill); }

void CGMBinParser::ReadHatchIndex() { Attributes.SetHatchIndex(ReadInt(IndexPrecision, true), *TargetDrawing); }

void CGMBinParser::ReadEdgeType() { Attributes.SetEdgeType(ReadInt(IndexPrecision, true), *TargetDrawing); }

void CGMBinParser::ReadEdgeWidth() {
    float width = Attributes.EdgeWidth;
    if (!ReadWidthByMode(Attributes.EdgeWidthMode, width)) Trace("Unhandled EDGEWIDTHSPEC.\n");
    Attributes.SetEdgeWidth(width, *TargetDrawing);
}

void CGMBinParser::ReadEdgeColour() { ReadPenColour(cgm::Pen::Edge); }

void CGMBinParser::ReadEdgeVisibility() { Attributes.SetEdgeVisibility(ReadInt(16, true) == 1, *TargetDrawing); }

void CGMBinParser::ReadPenColour(cgm::Pen pen) {
    dg::Color c;
    ReadColour(c);
    Attributes.SetPenColour(pen, c, *TargetDrawing);
}
