#include "binary/CGMBinParser.h"

#include <utility>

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
    PictureVdcPrecisions = VdcPrecisions();
    // One budget for every metafile of the load.
    if (!ContinuedMetafile) RasterCells.Reset();
    Attributes.StartMetafile(*TargetDrawing);
    if (!ContinuedMetafile) TargetDrawing->Metafile.Encoding = "binary";
}

void CGMBinParser::ReadMetafileDescriptor() {
    // A further metafile starts on the header ReadNextMetafileStart read.
    if (!ContinuedMetafile) ReadElementHeader();
    ReadElementParams();
    if (Stop || ElementKey != cgm::kBeginMetafile) return;
    std::string name;
    ReadString(name);
    SetMetafileName(std::move(name));

    for (;;) {
        ReadElementHeader();
        ReadElementParams();
        if (Stop) break;
        if (ElementKey == cgm::kBeginPicture) {
            PictureVdcPrecisions = {VdcIntegerPrecision, VdcRealForm, VdcRealPrecision};
            break;
        }
        switch (ElementKey) {
            case cgm::kEndMetafile: State = cgm::WalkState::MetafileEnded; return;
            case cgm::kMetafileVersion: SetMetafileVersion(ReadInt(IntegerPrecision, true)); break;
            case cgm::kMetafileDescription: {
                std::string text;
                ReadString(text);
                SetMetafileDescription(std::move(text));
                // Kept for the host to show; the walk itself does nothing with it.
                Trace("Unhandled element in metafile descriptor: class %d, id %d\n", ElementClass, ElementId);
                break;
            }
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
// as in the file. Each embedded element is read with the ordinary handlers
// through a cursor over its own bytes, so that no handler reads into the next
// one; what the defaults replacement may hold and what it means there is the
// attribute state's (cgm::IsDefaultsReplacementElement).
void CGMBinParser::ReadMetafileDefaults() {
    cgm::ParamCursor outer = Params;
    const cgm::ElementKey replacement = ElementKey;
    Attributes.Where = cgm::Stage::MetafileDefaults;
    while (outer.Remaining() >= 2) {
        const uint16_t word = static_cast<uint16_t>(outer.Int(16, false));
        size_t length = static_cast<size_t>(word & 0x1F);
        if (length == 31) {
            if (outer.Remaining() < 2) break;
            length = static_cast<size_t>(outer.Int(16, false) & 0x7FFF);
        }
        if (length > outer.Remaining()) break;
        Params = outer.Take(length);
        outer.Skip(length & 1);  // the pad byte of an odd length

        ElementClass = static_cast<int16_t>(word >> 12);
        ElementId = static_cast<int16_t>((word >> 5) & 0x7F);
        ElementKey = static_cast<cgm::ElementKey>(ElementClass * 128 + ElementId);
        if (!cgm::IsDefaultsReplacementElement(ElementKey)) {
            Trace("Unhandled opcode %Xd in MFDR.\n", static_cast<unsigned>(word >> 5));
        } else if (ElementKey == cgm::kFontList) {
            ReadFontList();
        } else if (!DispatchDescriptorElement()) {
            DispatchBodyElement();
        }
    }
    Attributes.Where = cgm::Stage::MetafileDescriptor;
    ElementKey = replacement;
    outer.SkipToEnd();
    Params = outer;
}
