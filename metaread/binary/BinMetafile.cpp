#include "binary/CGMBinParser.h"

namespace {

// MAXIMUM COLOUR INDEX never grows the colour table beyond this many entries
// (16 MB of colours): a 32-bit colour index precision would otherwise let
// four bytes of a file ask for 2^32 entries.
constexpr long kMaxColourTableEntries = 1L << 20;

bool IsIntegerPrecision(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

void CGMBinParser::ReadBeginMetafile() {
    IntegerPrecision = 16;
    RealForm = 1;
    RealPrecision = 32;
    IndexPrecision = 16;
    ColourPrecision = 8;
    ColourIndexPrecision = 8;
    VdcType = 0;
    VdcIntegerPrecision = 16;
    VdcRealForm = 1;
    VdcRealPrecision = 32;
    CoordinateScale = 1.0f;
    DefaultCoordinateScale = 1.0f;
    LineWidthMode = 1;
    EdgeWidthMode = 1;
    MarkerSizeMode = 1;
    LineWidth = 1.0f;
    EdgeWidth = 1.0f;
    InteriorStyle = 0;
    HatchIndex = 1;
    HorizontalAlignment = 0;
    TargetDrawing->LineWidthUnit = 1;
}

void CGMBinParser::ReadMetafileDescriptor() {
    ReadElementHeader();
    ReadElementParams();
    if (Stop || ElementKey != 1) return;
    std::string name;
    ReadString(name);

    for (;;) {
        ReadElementHeader();
        ReadElementParams();
        if (Stop || ElementKey == 3) break;
        switch (ElementKey) {
            case 129:  // METAFILE VERSION
                ReadInt(IntegerPrecision, true);
                break;
            case 131:  // VDC TYPE
                VdcType = ReadInt(16, true);
                break;
            case 132: {  // INTEGER PRECISION
                int bits = ReadInt(IntegerPrecision, true);
                if (IsIntegerPrecision(bits))
                    IntegerPrecision = bits;
                else
                    Trace("Error in integer precision in metafile descriptor section!\n");
                break;
            }
            case 133:  // REAL PRECISION
                if (!ReadRealPrecision(RealForm, RealPrecision))
                    Trace("Error in real precision in metafile descriptor section!\n");
                break;
            case 134:  // INDEX PRECISION
                IndexPrecision = ReadInt(IntegerPrecision, true);
                break;
            case 135:  // COLOUR PRECISION
                ColourPrecision = ReadInt(IntegerPrecision, true);
                break;
            case 136:  // COLOUR INDEX PRECISION
                ColourIndexPrecision = ReadInt(IntegerPrecision, true);
                break;
            case 137: {  // MAXIMUM COLOUR INDEX
                // The largest index in use: the table needs one entry more.
                long long entries = static_cast<long long>(static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false))) + 1;
                if (entries > kMaxColourTableEntries) entries = kMaxColourTableEntries;
                if (entries > ColourTableSize) {
                    ColourTable.resize(static_cast<size_t>(entries), dg::Color(0.0f, 0.0f, 0.0f, 1.0f));
                    ColourTableSize = static_cast<int>(entries);
                }
                break;
            }
            case 138: {  // COLOUR VALUE EXTENT: direct colours are not scaled by it
                dg::Color low, high;
                ReadDirectColour(ColourPrecision, low);
                ReadDirectColour(ColourPrecision, high);
                break;
            }
            case 140:  // METAFILE DEFAULTS REPLACEMENT
                ReadMetafileDefaults();
                break;
            case 141:  // FONT LIST
                while (ParamRemaining > 0) {
                    std::string font;
                    ReadString(font);
                    FontList.push_back(font);
                }
                break;
            default:
                Trace("Unhandled element in metafile descriptor: class %d, id %d\n", ElementClass, ElementId);
                break;
        }
    }
    if (!Stop) State = cgm::WalkState::PictureDescriptor;
}

// The data of METAFILE DEFAULTS REPLACEMENT is a sequence of elements laid out
// as in the file. Each embedded element is read with the ordinary value
// readers by narrowing the cursor to its own bytes, so that no handler reads
// into the next one.
void CGMBinParser::ReadMetafileDefaults() {
    const int outerTotal = ParamTotal;
    while (ParamRemaining >= 2) {
        int16_t word = static_cast<int16_t>(ReadInt(16, false));
        // Classes 8 to 15 give negative keys, which match nothing.
        int key = word >> 5;
        int length = word & 0x1F;
        if (length == 31) {
            if (ParamRemaining < 2) break;
            length = ReadInt(16, false) & 0x7FFF;
        }
        if (length > ParamRemaining) break;
        const int start = outerTotal - ParamRemaining;
        const int next = start + length + (length & 1);
        ParamTotal = start + length;
        ParamRemaining = length;

        switch (key) {
            case 141:  // FONT LIST
                while (ParamRemaining > 0) {
                    std::string font;
                    ReadString(font);
                    FontList.push_back(font);
                }
                break;
            case 257: {  // SCALING MODE
                int mode = ReadInt(16, true);
                float factor = static_cast<float>(ReadReal(RealPrecision, 0));
                CoordinateScale = DefaultCoordinateScale = mode == 1 ? factor : 1.0f;
                break;
            }
            case 258:  // COLOUR SELECTION MODE
                ColourSelectionMode = ReadInt(16, true);
                break;
            case 259:  // LINE WIDTH SPECIFICATION MODE
                LineWidthMode = ReadInt(16, true);
                break;
            case 261:  // EDGE WIDTH SPECIFICATION MODE
                EdgeWidthMode = ReadInt(16, true);
                break;
            case 262:  // VDC EXTENT
                SkipVdcExtent();
                break;
            case 263:  // BACKGROUND COLOUR
                ReadBackgroundColour();
                break;
            case 385:  // VDC INTEGER PRECISION
                VdcIntegerPrecision = ReadInt(IntegerPrecision, true);
                break;
            case 386:  // VDC REAL PRECISION
                ReadVdcRealPrecision();
                break;
            case 643:  // LINE WIDTH
                if (!ReadWidthByMode(LineWidthMode, LineWidth)) Trace("Unhandled LINEWIDTHSPEC.\n");
                break;
            case 662:  // INTERIOR STYLE
                InteriorStyle = ReadInt(16, true);
                break;
            case 668:  // EDGE WIDTH
                if (!ReadWidthByMode(EdgeWidthMode, EdgeWidth)) Trace("Unhandled EDGEWIDTHSPEC.\n");
                break;
            case 670:  // EDGE VISIBILITY
                ReadInt(16, true);
                break;
            default:
                Trace("Unhandled opcode %Xd in MFDR.\n", static_cast<unsigned>(key));
                break;
        }

        ParamTotal = outerTotal;
        ParamRemaining = next < outerTotal ? outerTotal - next : 0;
    }
    ParamTotal = outerTotal;
    ParamRemaining = 0;
}
