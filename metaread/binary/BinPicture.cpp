#include "binary/CGMBinParser.h"

namespace {

struct PictureLineStyle {
    lm2d::LineStyle::PatternType Pattern;
    int Count;
    float Values[8];
};

// The picture-start defaults of the binary encoding: the line styles every
// picture starts with (the picture body maps the line and edge types onto
// these indices, BinAttributes.cpp) and the pens reset to black and width 0.
// The clear-text encoding (text/TextPicture.cpp) starts pictures with the
// same pens but a table of ten styles, and the two differ on purpose: each
// reproduces the dash patterns its own encoding has always drawn. Here the
// dot style (3) repeats its dot four times instead of twice, style 6 is
// 0.6/0.1/0.2/0.1 instead of 0.4/0.2/0.2/0.2, and style 10 (LINE TYPE 12)
// exists only here.
const PictureLineStyle kPictureLineStyles[] = {
    {lm2d::LineStyle::INVISIBLE, 0, {}},
    {lm2d::LineStyle::SOLID, 0, {}},
    {lm2d::LineStyle::DASHED, 2, {0.5f, 0.5f}},
    {lm2d::LineStyle::DASHED, 8, {0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.25f}},
    {lm2d::LineStyle::DASHED, 4, {0.6f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 6, {0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 4, {0.6f, 0.1f, 0.2f, 0.1f}},
    {lm2d::LineStyle::DASHED, 6, {0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}},
    {lm2d::LineStyle::DASHED, 8, {0.25f, 0.15f, 0.0f, 0.15f, 0.15f, 0.15f, 0.0f, 0.15f}},
    {lm2d::LineStyle::DASHED, 2, {0.7f, 0.3f}},
    {lm2d::LineStyle::DASHED, 4, {0.25f, 0.25f, 0.25f, 0.25f}},
};

const cgm::Pen kPicturePens[] = {cgm::Pen::Edge, cgm::Pen::Line, cgm::Pen::Fill, cgm::Pen::Text};

}  // namespace

void CGMBinParser::ReadPictureDescriptor() {
    if (ElementKey == cgm::kBeginPictureBody) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    for (;;) {
        switch (ElementKey) {
            case cgm::kEndMetafile: State = cgm::WalkState::MetafileEnded; return;
            case cgm::kBeginPicture: StartPicture(); break;  // its name is not needed
            case cgm::kScalingMode: {
                float factor = 1.0f;
                if (ReadScalingMode(factor)) {
                    CoordinateScale = factor;
                    if (lm2d::DrawingSheetData* sheet = CurrentSheetData())
                        sheet->Unit = dg::LengthUnit::GetUnitFromScale(dg::LengthUnit::MILLIMETER, factor);
                } else {
                    CoordinateScale = 1.0f;
                }
                break;
            }
            case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
            case cgm::kLineWidthSpecificationMode:
                ReadLineWidthMode();
                TargetDrawing->LineWidthUnit = LineWidthMode == 0 ? 3 : 1;
                break;
            case cgm::kMarkerSizeSpecificationMode: ReadMarkerSizeMode(); break;
            case cgm::kEdgeWidthSpecificationMode:
                ReadEdgeWidthMode();
                TargetDrawing->EdgeWidthUnit = EdgeWidthMode == 0 ? 3 : 1;
                break;
            case cgm::kVdcExtent: ReadVdcExtent(); break;
            case cgm::kBackgroundColour: ReadBackgroundColour(); break;
            case cgm::kLineAndEdgeTypeDefinition: ReadLineTypeDefinition(Controls.Current); break;
            case cgm::kColourTable:
                LoadColourTable();
                PenColourDefaults.Apply(TargetDrawing->Pens, ColourTable, ColourSelectionMode);
                break;
            default: Trace("Unhandled element in pic descriptor: class %d, id %d\n", ElementClass, ElementId); break;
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
// primitive), and the pens, line styles and scale every picture starts with.
void CGMBinParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    ApplyPictureDefaults();
    CoordinateScale = DefaultCoordinateScale;
    Controls.StartPicture();
    SetPictureVdcExtent();
    PenColourDefaults.StartPicture();
    PenColourDefaults.Apply(TargetDrawing->Pens, ColourTable, ColourSelectionMode);
}

void CGMBinParser::ApplyPictureDefaults() {
    unsigned index = 0;
    for (const PictureLineStyle& entry : kPictureLineStyles) {
        lm2d::LineStyle style;
        style.Set(entry.Pattern, entry.Count, entry.Count ? entry.Values : nullptr);
        TargetDrawing->LineStyles.SetLineStyleIndex(index++, style);
    }
    const dg::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    for (cgm::Pen pen : kPicturePens) TargetDrawing->Pens.SetPenIndexColor(cgm::PenIndex(pen), black);
    for (cgm::Pen pen : kPicturePens) TargetDrawing->Pens.SetPenIndexWidth(cgm::PenIndex(pen), 0.0f);
}

// COLOUR TABLE: direct colours from the start index on; colours beyond the
// table are dropped with the rest of the element.
void CGMBinParser::LoadColourTable() {
    uint32_t i = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
    size_t size = ColourTableSize > 0 ? static_cast<size_t>(ColourTableSize) : 0;
    if (size > ColourTable.size()) size = ColourTable.size();
    while (!Params.AtEnd() && i < size) {
        ReadDirectColour(ColourPrecision, ColourTable[i]);
        ++i;
    }
}
