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
        switch (ElementCode) {
            case cgm::kEndMetafile: State = cgm::WalkState::MetafileEnded; return;
            case cgm::kBeginPicture: StartPicture(); break;
            default:  // the VDC precisions, attributes and primitives are skipped
                DispatchDescriptorElement();
                break;
        }
        if (Stop) return;
        SkipElement();
        ReadElementName();
        if (ElementCode == cgm::kBeginPictureBody) break;
    }
    State = cgm::WalkState::PictureBody;
}

// BEGPIC: a new sheet number, and every attribute and control (VDC ranges
// included) back to what the metafile descriptor left.
void CGMTextParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    VdcRange = DefaultVdcRange;
    Attributes.StartPicture(*TargetDrawing, VdcType);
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
