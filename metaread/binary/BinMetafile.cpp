#include "binary/CGMBinParser.h"

namespace {

bool IsIntegerPrecision(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

void CGMBinParser::ReadBeginMetafile() {
    IntegerPrecision = 16;
    RealForm = static_cast<int>(cgm::RealForm::Fixed);
    RealPrecision = 32;
    IndexPrecision = 16;
    ColourPrecision = 8;
    ColourIndexPrecision = 8;
    VdcType = 0;
    VdcIntegerPrecision = 16;
    VdcRealForm = static_cast<int>(cgm::RealForm::Fixed);
    VdcRealPrecision = 32;
    // One budget for every metafile of the load.
    if (!ContinuedMetafile) RasterCells.Reset();
    Attributes.StartMetafile();
    TargetDrawing->LineWidthUnit = 1;
    if (!ContinuedMetafile) TargetDrawing->Metafile.Encoding = "binary";
}

void CGMBinParser::ReadMetafileDescriptor() {
    // A further metafile starts on the header ReadNextMetafileStart read.
    if (!ContinuedMetafile) ReadElementHeader();
    ReadElementParams();
    if (Stop || ElementKey != cgm::kBeginMetafile) return;
    std::string name;
    ReadString(name);
    if (!ContinuedMetafile) {
        if (name.size() > cgm::limits::kMaxMetafileTextLength) name.resize(cgm::limits::kMaxMetafileTextLength);
        TargetDrawing->Metafile.Name = name;
    }

    for (;;) {
        ReadElementHeader();
        ReadElementParams();
        if (Stop || ElementKey == cgm::kBeginPicture) break;
        switch (ElementKey) {
            case cgm::kMetafileVersion: {
                int version = ReadInt(IntegerPrecision, true);
                if (!ContinuedMetafile) TargetDrawing->Metafile.Version = version;
                break;
            }
            case cgm::kMetafileDescription:
                if (!ContinuedMetafile) {
                    std::string text;
                    ReadString(text);
                    if (text.size() > cgm::limits::kMaxMetafileTextLength)
                        text.resize(cgm::limits::kMaxMetafileTextLength);
                    TargetDrawing->Metafile.Description = text;
                }
                // Kept for the host to show; the walk itself does nothing with it.
                Trace("Unhandled element in metafile descriptor: class %d, id %d\n", ElementClass, ElementId);
                break;
            case cgm::kVdcType: VdcType = ReadInt(16, true); break;
            case cgm::kIntegerPrecision: {
                int bits = ReadInt(IntegerPrecision, true);
                if (IsIntegerPrecision(bits))
                    IntegerPrecision = bits;
                else
                    Trace("Error in integer precision in metafile descriptor section!\n");
                break;
            }
            case cgm::kRealPrecision:
                if (!ReadRealPrecision(RealForm, RealPrecision))
                    Trace("Error in real precision in metafile descriptor section!\n");
                break;
            case cgm::kIndexPrecision: IndexPrecision = ReadInt(IntegerPrecision, true); break;
            case cgm::kColourPrecision: ColourPrecision = ReadInt(IntegerPrecision, true); break;
            case cgm::kColourIndexPrecision: ColourIndexPrecision = ReadInt(IntegerPrecision, true); break;
            case cgm::kMaximumColourIndex:
                Attributes.SetMaximumColourIndex(static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false)),
                                                 cgm::limits::kMaxBinaryColourTable);
                break;
            case cgm::kColourValueExtent: ReadColourValueExtent(); break;
            case cgm::kMetafileDefaultsReplacement: ReadMetafileDefaults(); break;
            case cgm::kFontList: ReadFontList(); break;
            default:
                Trace("Unhandled element in metafile descriptor: class %d, id %d\n", ElementClass, ElementId);
                break;
        }
    }
    if (!Stop) State = cgm::WalkState::PictureDescriptor;
}

bool CGMBinParser::ReadNextMetafileStart() {
    // NO-OP elements may pad the data between two metafiles.
    for (;;) {
        if (AtEndOfData() || ReadElementHeader() < 0) return false;
        if (ElementKey == cgm::kBeginMetafile) return true;
        if (ElementKey != cgm::kNoOp) return false;
        ReadElementParams();
        if (Stop) return false;
    }
}

// The data of METAFILE DEFAULTS REPLACEMENT is a sequence of elements laid out
// as in the file. Each embedded element is read with the ordinary value
// readers through a cursor over its own bytes, so that no handler reads into
// the next one.
void CGMBinParser::ReadMetafileDefaults() {
    cgm::ParamCursor outer = Params;
    while (outer.Remaining() >= 2) {
        int16_t word = static_cast<int16_t>(outer.Int(16, false));
        // Classes 8 to 15 give negative keys, which match nothing.
        int key = word >> 5;
        size_t length = static_cast<size_t>(word & 0x1F);
        if (length == 31) {
            if (outer.Remaining() < 2) break;
            length = static_cast<size_t>(outer.Int(16, false) & 0x7FFF);
        }
        if (length > outer.Remaining()) break;
        Params = outer.Take(length);
        outer.Skip(length & 1);  // the pad byte of an odd length

        switch (key) {
            case cgm::kFontList: ReadFontList(); break;
            case cgm::kScalingMode: {
                float factor = 1.0f;
                Attributes.CoordinateScale = Attributes.Defaults.CoordinateScale = ReadScalingMode(factor) ? factor
                                                                                                           : 1.0f;
                break;
            }
            case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
            case cgm::kLineWidthSpecificationMode: ReadLineWidthMode(); break;
            case cgm::kEdgeWidthSpecificationMode: ReadEdgeWidthMode(); break;
            case cgm::kVdcExtent: ReadVdcExtent(true); break;
            case cgm::kBackgroundColour: ReadBackgroundColour(); break;
            case cgm::kMarkerSizeSpecificationMode: ReadMarkerSizeMode(); break;
            case cgm::kMarkerType: ReadMarkerType(); break;
            case cgm::kMarkerSize: ReadMarkerSize(); break;
            case cgm::kVdcIntegerPrecision: ReadVdcIntegerPrecision(); break;
            case cgm::kVdcRealPrecision: ReadVdcRealPrecision(); break;
            // The widths are kept, not yet drawn with.
            case cgm::kLineWidth:
                if (!ReadWidthByMode(Attributes.LineWidthMode, Attributes.LineWidth))
                    Trace("Unhandled LINEWIDTHSPEC.\n");
                break;
            case cgm::kInteriorStyle:
                // The interior style pictures start with: the fill style follows it.
                Attributes.SetInteriorStyle(ReadInt(16, true), *TargetDrawing);
                break;
            case cgm::kEdgeWidth:
                if (!ReadWidthByMode(Attributes.EdgeWidthMode, Attributes.EdgeWidth))
                    Trace("Unhandled EDGEWIDTHSPEC.\n");
                break;
            case cgm::kEdgeVisibility: ReadInt(16, true); break;
            case cgm::kLineAndEdgeTypeDefinition: ReadLineTypeDefinition(Attributes.Controls.Defaults); break;
            case cgm::kClipRectangle: ReadClipRectangle(Attributes.Controls.Defaults); break;
            case cgm::kClipIndicator: ReadClipIndicator(Attributes.Controls.Defaults); break;
            case cgm::kMitreLimit: ReadMitreLimit(Attributes.Controls.Defaults); break;
            case cgm::kLineCap: ReadLineCap(Attributes.Controls.Defaults); break;
            case cgm::kLineJoin: ReadLineJoin(Attributes.Controls.Defaults); break;
            case cgm::kEdgeCap: ReadEdgeCap(Attributes.Controls.Defaults); break;
            case cgm::kEdgeJoin: ReadEdgeJoin(Attributes.Controls.Defaults); break;
            default: Trace("Unhandled opcode %Xd in MFDR.\n", static_cast<unsigned>(key)); break;
        }
    }
    outer.SkipToEnd();
    Params = outer;
}
