#include "binary/CGMBinParser.h"

bool CGMBinParser::ReadPictureBody() {
    LastArcStyle = 0;
    if (ElementKey != 5) {
        for (;;) {
            DispatchBodyElement();
            if (Stop) break;
            ReadElementHeader();
            ReadElementParams();
            if (Stop || ElementKey == 5) break;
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
        case 19: BeginTileArray(); break;
        case 20: EndTileArray(); break;
        case 258:  // COLOUR SELECTION MODE
            ColourSelectionMode = ReadInt(16, true);
            break;
        case 385:  // VDC INTEGER PRECISION
            VdcIntegerPrecision = ReadInt(IntegerPrecision, true);
            break;
        case 386:  // VDC REAL PRECISION
            ReadVdcRealPrecision();
            break;
        case 513: ReadPolyline(); break;
        case 514: ReadDisjointPolyline(); break;
        case 515: ReadPolymarker(); break;
        case 516: ReadText(); break;
        case 517: ReadRestrictedText(); break;
        case 519: ReadPolygon(); break;
        case 520: ReadPolygonSet(); break;
        case 521: ReadCellArray(); break;
        case 523: ReadRectangle(); break;
        case 524: ReadCircle(); break;
        case 525: ReadArc3Point(false); break;
        case 526: ReadArc3Point(true); break;
        case 527: ReadArcCentre(false); break;
        case 528: ReadArcCentre(true); break;
        case 529: ReadEllipse(); break;
        case 530: ReadEllipticalArc(false); break;
        case 531: ReadEllipticalArc(true); break;
        case 532:  // CIRCULAR ARC CENTRE REVERSED
        case 534:  // HYPERBOLIC ARC
        case 535:  // PARABOLIC ARC
        case 539:  // POLYSYMBOL
            break;  // not drawn, silently
        case 536: ReadBSpline(false); break;
        case 537: ReadBSpline(true); break;
        case 538: ReadPolyBezier(); break;
        case 540: ReadBitonalTile(); break;
        case 541: ReadTile(); break;
        case 642: ReadLineType(); break;
        case 643: ReadLineWidth(); break;
        case 644: ReadLineColour(); break;
        case 646: ReadMarkerType(); break;
        case 647: ReadMarkerSize(); break;
        case 648: ReadMarkerColour(); break;
        case 650: ReadTextFontIndex(); break;
        case 652: ReadCharacterExpansion(); break;
        case 653: ReadCharacterSpacing(); break;
        case 654: ReadTextColour(); break;
        case 655: ReadCharacterHeight(); break;
        case 656: ReadCharacterOrientation(); break;
        case 657: ReadTextPath(); break;
        case 658: ReadTextAlignment(); break;
        case 662: ReadInteriorStyle(); break;
        case 663: ReadFillColour(); break;
        case 664: ReadHatchIndex(); break;
        case 667: ReadEdgeType(); break;
        case 668: ReadEdgeWidth(); break;
        case 669: ReadEdgeColour(); break;
        case 670: ReadEdgeVisibility(); break;
        case 674: LoadColourTable(); break;
        default:
            Trace("Unhandled element in pic body: class %d, id %d\n", ElementClass, ElementId);
            break;
    }
}
