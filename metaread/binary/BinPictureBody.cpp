#include "binary/CGMBinParser.h"

bool CGMBinParser::ReadPictureBody() {
    LastArcStyle = 0;
    // The picture's clip and line ends, its scale now known.
    Attributes.ApplyControls(*TargetDrawing);
    if (ElementKey != cgm::kEndPicture) {
        for (;;) {
            DispatchBodyElement();
            if (Stop) break;
            ReadElementHeader();
            ReadElementParams();
            if (Stop || ElementKey == cgm::kEndPicture) break;
        }
        // End of the data inside the body: what was drawn stays, the walk ends.
        if (Stop) return true;
    }
    DoEndSheet(CurrentSheet);
    State = cgm::WalkState::PictureEnded;
    return true;
}

void CGMBinParser::DispatchBodyElement() {
    switch (ElementKey) {
        // Delimiters and control elements.
        case cgm::kBeginPicture:
        case cgm::kEndMetafile: MetInPictureBody(ElementKey); break;
        case cgm::kBeginTileArray: BeginTileArray(); break;
        case cgm::kEndTileArray: EndTileArray(); break;
        case cgm::kBeginFigure: BeginFigure(); break;
        case cgm::kEndFigure: EndFigure(); break;
        case cgm::kBeginApplicationStructure: ReadBeginStructure(); break;
        case cgm::kBeginApplicationStructureBody: Structures.BeginBody(); break;
        case cgm::kEndApplicationStructure: EndStructure(); break;
        case cgm::kApplicationStructureAttribute: ReadStructureAttribute(); break;
        case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
        case cgm::kVdcIntegerPrecision: ReadVdcIntegerPrecision(); break;
        case cgm::kVdcRealPrecision: ReadVdcRealPrecision(); break;
        case cgm::kClipRectangle: ReadClipRectangle(); break;
        case cgm::kClipIndicator: ReadClipIndicator(); break;
        case cgm::kMitreLimit: ReadMitreLimit(); break;
        // Graphical primitives.
        case cgm::kPolyline: ReadPolyline(); break;
        case cgm::kDisjointPolyline: ReadDisjointPolyline(); break;
        case cgm::kPolymarker: ReadPolymarker(); break;
        case cgm::kText: ReadText(); break;
        case cgm::kRestrictedText: ReadRestrictedText(); break;
        case cgm::kPolygon: ReadPolygon(); break;
        case cgm::kPolygonSet: ReadPolygonSet(); break;
        case cgm::kCellArray: ReadCellArray(); break;
        case cgm::kRectangle: ReadRectangle(); break;
        case cgm::kCircle: ReadCircle(); break;
        case cgm::kCircularArc3Point: ReadArc3Point(false); break;
        case cgm::kCircularArc3PointClose: ReadArc3Point(true); break;
        case cgm::kCircularArcCentre: ReadArcCentre(false); break;
        case cgm::kCircularArcCentreClose: ReadArcCentre(true); break;
        case cgm::kCircularArcCentreReversed: ReadArcCentre(false, true); break;
        case cgm::kEllipse: ReadEllipse(); break;
        case cgm::kEllipticalArc: ReadEllipticalArc(false); break;
        case cgm::kEllipticalArcClose: ReadEllipticalArc(true); break;
        case cgm::kParabolicArc: ReadParabolicArc(); break;
        case cgm::kHyperbolicArc:
        case cgm::kPolysymbol: break;  // not drawn, silently
        case cgm::kNonUniformBSpline: ReadBSpline(false); break;
        case cgm::kNonUniformRationalBSpline: ReadBSpline(true); break;
        case cgm::kPolybezier: ReadPolyBezier(); break;
        case cgm::kBitonalTile: ReadBitonalTile(); break;
        case cgm::kTile: ReadTile(); break;
        // Attributes.
        case cgm::kLineType: ReadLineType(); break;
        case cgm::kLineWidth: ReadLineWidth(); break;
        case cgm::kLineColour: ReadLineColour(); break;
        case cgm::kMarkerType: ReadMarkerType(); break;
        case cgm::kMarkerSize: ReadMarkerSize(); break;
        case cgm::kMarkerColour: ReadMarkerColour(); break;
        case cgm::kTextFontIndex: ReadTextFontIndex(); break;
        case cgm::kCharacterExpansionFactor: ReadCharacterExpansion(); break;
        case cgm::kCharacterSpacing: ReadCharacterSpacing(); break;
        case cgm::kTextColour: ReadTextColour(); break;
        case cgm::kCharacterHeight: ReadCharacterHeight(); break;
        case cgm::kCharacterOrientation: ReadCharacterOrientation(); break;
        case cgm::kTextPath: ReadTextPath(); break;
        case cgm::kTextAlignment: ReadTextAlignment(); break;
        case cgm::kRestrictedTextType: ReadRestrictedTextType(); break;
        case cgm::kInteriorStyle: ReadInteriorStyle(); break;
        case cgm::kFillColour: ReadFillColour(); break;
        case cgm::kHatchIndex: ReadHatchIndex(); break;
        case cgm::kEdgeType: ReadEdgeType(); break;
        case cgm::kEdgeWidth: ReadEdgeWidth(); break;
        case cgm::kEdgeColour: ReadEdgeColour(); break;
        case cgm::kEdgeVisibility: ReadEdgeVisibility(); break;
        case cgm::kLineCap: ReadCaps(cgm::Pen::Line); break;
        case cgm::kLineJoin: ReadJoin(cgm::Pen::Line); break;
        case cgm::kEdgeCap: ReadCaps(cgm::Pen::Edge); break;
        case cgm::kEdgeJoin: ReadJoin(cgm::Pen::Edge); break;
        case cgm::kColourTable: LoadColourTable(); break;
        default: Trace("Unhandled element in pic body: class %d, id %d\n", ElementClass, ElementId); break;
    }
}
