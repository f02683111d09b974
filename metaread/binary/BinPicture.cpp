#include "binary/CGMBinParser.h"

namespace {

struct PictureLineStyle {
    lm2d::LineStyle::PatternType Pattern;
    int Count;
    float Values[8];
};

// The line styles every picture starts with; the picture body maps the line
// and edge types onto these indices.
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

}  // namespace

void CGMBinParser::ReadPictureDescriptor() {
    if (ElementKey == 4) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    for (;;) {
        switch (ElementKey) {
            case 2:  // END METAFILE
                State = cgm::WalkState::MetafileEnded;
                return;
            case 3:  // BEGIN PICTURE; its name is not needed
                StartPicture();
                break;
            case 257: {  // SCALING MODE
                int mode = ReadInt(16, true);
                float factor = static_cast<float>(ReadReal(RealPrecision, 0));
                if (mode == 1) {
                    CoordinateScale = factor;
                    if (lm2d::DrawingSheetData* sheet = CurrentSheetData())
                        sheet->Unit = dg::LengthUnit::GetUnitFromScale(dg::LengthUnit::MILLIMETER, factor);
                } else {
                    CoordinateScale = 1.0f;
                }
                break;
            }
            case 258:  // COLOUR SELECTION MODE
                ColourSelectionMode = ReadInt(16, true);
                break;
            case 259:  // LINE WIDTH SPECIFICATION MODE
                LineWidthMode = ReadInt(16, true);
                TargetDrawing->LineWidthUnit = LineWidthMode == 0 ? 3 : 1;
                break;
            case 260:  // MARKER SIZE SPECIFICATION MODE
                MarkerSizeMode = ReadInt(16, true);
                break;
            case 261:  // EDGE WIDTH SPECIFICATION MODE
                EdgeWidthMode = ReadInt(16, true);
                TargetDrawing->EdgeWidthUnit = EdgeWidthMode == 0 ? 3 : 1;
                break;
            case 262:  // VDC EXTENT
                SkipVdcExtent();
                break;
            case 263:  // BACKGROUND COLOUR
                ReadBackgroundColour();
                break;
            case 674:  // COLOUR TABLE
                LoadColourTable();
                break;
            default:
                Trace("Unhandled element in pic descriptor: class %d, id %d\n", ElementClass, ElementId);
                break;
        }
        if (Stop) break;
        ReadElementHeader();
        ReadElementParams();
        if (Stop || ElementKey == 4) break;
    }
    if (!Stop && ElementKey == 4) {
        State = cgm::WalkState::PictureBody;
        return;
    }
    Trace("Out of sync in Picture Descriptor!\n");
}

// BEGIN PICTURE: a new sheet number (the sheet itself is made by the first
// primitive), and the pens, line styles and scale every picture starts with.
void CGMBinParser::StartPicture() {
    DoNewSheet(CurrentSheet);
    unsigned index = 0;
    for (const PictureLineStyle& entry : kPictureLineStyles) {
        lm2d::LineStyle style;
        style.Set(entry.Pattern, entry.Count, entry.Count ? entry.Values : nullptr);
        TargetDrawing->LineStyles.SetLineStyleIndex(index++, style);
    }
    const dg::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    const int pens[] = {1, 0, 2, 3};
    for (int pen : pens) TargetDrawing->Pens.SetPenIndexColor(pen, black);
    for (int pen : pens) TargetDrawing->Pens.SetPenIndexWidth(pen, 0.0f);
    CoordinateScale = DefaultCoordinateScale;
}

// COLOUR TABLE: direct colours from the start index on; colours beyond the
// table are dropped with the rest of the element.
void CGMBinParser::LoadColourTable() {
    uint32_t i = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
    size_t size = ColourTableSize > 0 ? static_cast<size_t>(ColourTableSize) : 0;
    if (size > ColourTable.size()) size = ColourTable.size();
    while (ParamRemaining > 0 && i < size) {
        ReadDirectColour(ColourPrecision, ColourTable[i]);
        ++i;
    }
}
