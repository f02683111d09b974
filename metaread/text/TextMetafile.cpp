// Stage 0 and 1: the initial state, the metafile descriptor and the metafile
// defaults block.

#include "core/Limits.h"
#include "text/CGMTextParser.h"
#include "text/TextKeywords.h"

#include <utility>

CGMTextParser::CGMTextParser() {
    ElementName.reserve(cgm::limits::kMaxNameLength + 1);
    Token.reserve(256);
    KeywordBuffer.reserve(64);
    Attributes.Styles = cgm::LineStyleTable::ClearText;
}

CGMTextParser::~CGMTextParser() = default;

void CGMTextParser::ReadBeginMetafile() {
    VdcType = 0;
    // A further metafile starts on its BEGMF, which ReadNextMetafileStart has
    // read; the keyword table and the raster budget are the load's.
    if (!ContinuedMetafile) {
        RasterCells.Reset();
        KeywordNames.clear();
        KeywordCodes.clear();
        for (int i = 0; i < kTextKeywordCount; ++i) {
            KeywordNames.emplace_back(KeywordTable[i].Name);
            KeywordCodes.push_back(KeywordTable[i].Code);
        }
        ElementCode = 0;
        ElementName.clear();
        EndOfElement = false;
    }
    IntegerRange[0] = -32768;
    IntegerRange[1] = 32767;
    RealRange[0] = -32768.0;
    RealRange[1] = 32767.0;
    VdcRange = DefaultVdcRange = VdcRanges();
    Attributes.StartMetafile(*TargetDrawing);
    if (!ContinuedMetafile) TargetDrawing->Metafile.Encoding = "clear text";
}

void CGMTextParser::ReadMetafileDescriptor() {
    // A further metafile starts on the "BEGMF" ReadNextMetafileStart read.
    if (!ContinuedMetafile) ReadElementName();
    while (ElementCode != cgm::kBeginPicture && !Stop) {
        switch (ElementCode) {
            case cgm::kEndMetafile: State = cgm::WalkState::MetafileEnded; return;
            case cgm::kBeginMetafile: {
                std::string name;
                if (ReadString(name)) SetMetafileName(std::move(name));
                break;
            }
            case cgm::kVdcType:
                if (ReadKeyword(KeywordBuffer)) {
                    if (KeywordBuffer == "INTEGER")
                        VdcType = 0;
                    else if (KeywordBuffer == "REAL")
                        VdcType = 1;
                }
                break;
            case cgm::kIntegerPrecision:
                ReadInteger(nullptr, IntegerRange[0]);
                ReadInteger(nullptr, IntegerRange[1]);
                break;
            case cgm::kRealPrecision: ReadRealPrecision(RealRange); break;
            case cgm::kMaximumColourIndex: ReadMaximumColourIndex(); break;
            case cgm::kColourValueExtent: ReadColourValueExtent(); break;
            case cgm::kMetafileDefaultsReplacement:
                ReadMetafileDefaults();
                // A block left open ends at the first picture, which stays current.
                if (ElementCode == cgm::kBeginPicture) continue;
                break;
            case cgm::kFontList: ReadFontList(); break;
            case cgm::kMetafileVersion: {
                int version = 0;
                if (ReadInteger(nullptr, version)) SetMetafileVersion(version);
                break;
            }
            case cgm::kMetafileDescription: {
                std::string text;
                if (ReadString(text)) SetMetafileDescription(std::move(text));
                break;
            }
            default:  // the precisions not kept
                break;
        }
        if (Stop) break;
        SkipElement();
        ReadElementName();
    }
    State = cgm::WalkState::PictureDescriptor;
}

bool CGMTextParser::ReadNextMetafileStart() {
    // Blanks up to the end of the data end the walk without a read past it.
    auto dataFollows = [this] {
        while (!AtEndOfData()) {
            int c = NextChar();
            if (c < 0) return false;
            if (!((c >= 8 && c <= 13) || c == ' ')) {
                BackupChar(static_cast<unsigned char>(c));
                return true;
            }
        }
        return false;
    };
    if (!EndOfElement) {
        if (!dataFollows()) return false;
        SkipElement();
    }
    if (!dataFollows()) return false;
    ReadElementName();
    return !Stop && ElementCode == cgm::kBeginMetafile;
}

void CGMTextParser::ReadFontList() {
    std::string font;
    while (!EndOfElement && !Stop) {
        if (ReadToken(font) < 0 || !Attributes.AddFont(font)) break;
    }
}

void CGMTextParser::ReadMaximumColourIndex() {
    int n = 0;
    if (ReadInteger(nullptr, n)) Attributes.SetMaximumColourIndex(n, cgm::limits::kMaxTextColourTable);
}

// COLRVALUEEXT: the minimum and maximum colours, three integers each.
void CGMTextParser::ReadColourValueExtent() {
    int v[6];
    for (int& d : v)
        if (!ReadInteger(nullptr, d)) return;
    ColourExtent.Declare(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// The block's elements are read by the same handlers as elsewhere; the
// attribute state knows they stand in the defaults block. Each colour here is
// built from black.
void CGMTextParser::ReadMetafileDefaults() {
    Attributes.Where = cgm::Stage::MetafileDefaults;
    while (ElementCode != kEndMetafileDefaults && ElementCode != cgm::kBeginPicture && !Stop) {
        if (cgm::IsDefaultsReplacementElement(ElementCode)) {
            BuildColour = kBlack;
            if (ElementCode == cgm::kFontList)
                ReadFontList();
            else if (!DispatchDescriptorElement())
                DispatchBodyElement();
        }
        if (Stop) break;
        SkipElement();
        ReadElementName();
    }
    Attributes.Where = cgm::Stage::MetafileDescriptor;
}
