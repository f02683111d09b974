// Stage 2: the picture descriptor, the start of a picture with the metafile
// defaults restored, and the colour table.

#include "text/CGMTextParser.h"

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
                ReadWidthMode(Stage::PictureDescriptor, &cgm::PictureAttributes::LineWidthMode, drawing.LineWidthUnit);
                break;
            case cgm::kEdgeWidthSpecificationMode:
                ReadWidthMode(Stage::PictureDescriptor, &cgm::PictureAttributes::EdgeWidthMode, drawing.EdgeWidthUnit);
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

// BEGPIC: a new sheet number, the clear-text line styles, the pens, and the
// whole metafile defaults (VDC ranges included) current again.
void CGMTextParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    VdcRange = DefaultVdcRange;
    Attributes.StartPicture(*TargetDrawing, cgm::LineStyleTable::ClearText, VdcType, true);
}

void CGMTextParser::ReadColourTable() {
    int start = 0;
    if (!ReadInteger(nullptr, start) || EndOfElement) return;
    // Every pass consumes a token or ends the element, so the loop is bounded
    // by the input even for a start index far below zero.
    for (long long i = start; i < Attributes.ColourTableSize && !Stop; ++i) {
        dg::Color colour(0.0f, 0.0f, 0.0f, 1.0f);
        // A terminator after a blank ends the list without a colour.
        if (ReadDirectColourCount(colour) > 0) Attributes.SetTableColour(i, colour);
        if (EndOfElement) break;
    }
    Attributes.ColourTableChanged(*TargetDrawing);
}
