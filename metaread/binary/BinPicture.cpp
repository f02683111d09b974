#include "binary/CGMBinParser.h"

void CGMBinParser::ReadPictureDescriptor() {
    if (ElementKey == cgm::kBeginPictureBody) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    for (;;) {
        switch (ElementKey) {
            case cgm::kEndMetafile: State = cgm::WalkState::MetafileEnded; return;
            case cgm::kBeginPicture: StartPicture(); break;  // its name is not needed
            default:
                if (!DispatchDescriptorElement())
                    Trace("Unhandled element in pic descriptor: class %d, id %d\n", ElementClass, ElementId);
                break;
        }
        if (Stop) break;
        ReadElementHeader();
        ReadElementParams();
        if (Stop || ElementKey == cgm::kBeginPictureBody) break;
    }
    if (!Stop && ElementKey == cgm::kBeginPictureBody) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    Trace("Out of sync in Picture Descriptor!\n");
}

// BEGIN PICTURE: a new sheet number (the sheet itself is made by the first
// primitive), and every attribute and control (the VDC precisions included)
// back to what the metafile descriptor left.
void CGMBinParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    VdcIntegerPrecision = PictureVdcPrecisions.Integer;
    VdcRealForm = PictureVdcPrecisions.RealForm;
    VdcRealPrecision = PictureVdcPrecisions.Real;
    Attributes.StartPicture(*TargetDrawing, VdcType);
}

// COLOUR TABLE: direct colours from the start index on; colours beyond the
// table are dropped with the rest of the element.
void CGMBinParser::LoadColourTable() {
    long long i = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
    dg::Color colour;
    for (; !Params.AtEnd(); ++i) {
        ReadDirectColour(ColourPrecision, colour);
        if (!Attributes.SetTableColour(i, colour)) break;
    }
    Attributes.ColourTableChanged(*TargetDrawing);
}
