// Stage 0 and 1: the initial state, the metafile descriptor and the metafile
// defaults block.

#include "core/Limits.h"
#include "text/CGMTextParser.h"
#include "text/TextKeywords.h"

CGMTextParser::CGMTextParser() {
    ElementName.reserve(cgm::limits::kMaxNameLength + 1);
    Token.reserve(256);
    KeywordBuffer.reserve(64);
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
    Attributes.StartMetafile();
    if (!ContinuedMetafile) TargetDrawing->Metafile.Encoding = "clear text";
}

void CGMTextParser::ReadMetafileText(std::string& out) {
    std::string text;
    if (!ReadString(text)) return;
    if (text.size() > cgm::limits::kMaxMetafileTextLength) text.resize(cgm::limits::kMaxMetafileTextLength);
    out = text;
}

void CGMTextParser::ReadMetafileDescriptor() {
    // The first pass runs with key 0 (or, in a further metafile, on "BEGMF")
    // and skips "BEGMF" with its name.
    while (ElementCode != cgm::kBeginPicture && !Stop) {
        switch (ElementCode) {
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
                if (!ContinuedMetafile && ReadInteger(nullptr, version)) TargetDrawing->Metafile.Version = version;
                break;
            }
            case cgm::kMetafileDescription:
                if (!ContinuedMetafile) ReadMetafileText(TargetDrawing->Metafile.Description);
                break;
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

void CGMTextParser::ReadMetafileDefaults() {
    // Every element here sets the current and, where there is one, the default value.
    while (ElementCode != kEndMetafileDefaults && ElementCode != cgm::kBeginPicture && !Stop) {
        lm2d::DrawingData& drawing = *TargetDrawing;
        switch (ElementCode) {
            case cgm::kScalingMode: ReadScaleMode(Stage::MetafileDefaults); break;
            case cgm::kColourSelectionMode: ReadColourSelectionMode(); break;
            case cgm::kLineWidthSpecificationMode:
                ReadWidthMode(Stage::MetafileDefaults, &cgm::PictureAttributes::LineWidthMode, drawing.LineWidthUnit);
                break;
            case cgm::kEdgeWidthSpecificationMode:
                ReadWidthMode(Stage::MetafileDefaults, &cgm::PictureAttributes::EdgeWidthMode, drawing.EdgeWidthUnit);
                break;
            case cgm::kVdcExtent: ReadVdcExtent(Stage::MetafileDefaults); break;
            case cgm::kBackgroundColour: ReadBackgroundColour(Stage::MetafileDefaults); break;
            case cgm::kColourTable: ReadColourTable(); break;
            case cgm::kMarkerSizeSpecificationMode: ReadMarkerSizeMode(); break;
            case cgm::kMarkerType: ReadMarkerType(); break;
            case cgm::kMarkerSize: ReadMarkerSize(); break;
            case cgm::kMarkerColour:
                BuildColour = kBlack;
                ReadPenColour(cgm::Pen::Marker, kWhite);
                break;
            case cgm::kVdcIntegerPrecision: ReadVdcIntegerPrecision(Stage::MetafileDefaults); break;
            case cgm::kVdcRealPrecision: ReadVdcRealPrecision(Stage::MetafileDefaults); break;
            case cgm::kLineType: ReadLineOrEdgeType(drawing.LineType); break;
            case cgm::kLineWidth: ReadPenWidth(cgm::Pen::Line, Stage::MetafileDefaults); break;
            case cgm::kLineColour:
                BuildColour = kBlack;  // each colour here is built from black
                ReadPenColour(cgm::Pen::Line, kWhite);
                break;
            case cgm::kInteriorStyle: ReadInteriorStyle(Stage::MetafileDefaults); break;
            case cgm::kHatchIndex: ReadHatchIndex(Stage::MetafileDefaults); break;
            case cgm::kEdgeType: ReadLineOrEdgeType(drawing.EdgeType); break;
            case cgm::kEdgeWidth: ReadPenWidth(cgm::Pen::Edge, Stage::MetafileDefaults); break;
            case cgm::kEdgeColour:
                BuildColour = kBlack;
                ReadPenColour(cgm::Pen::Edge, kWhite);
                break;
            case cgm::kEdgeVisibility: ReadEdgeVisibility(); break;
            case cgm::kLineAndEdgeTypeDefinition: ReadLineTypeDefinition(Attributes.Controls.Defaults); break;
            case cgm::kClipRectangle: ReadClipRectangle(Attributes.Controls.Defaults); break;
            case cgm::kClipIndicator: ReadClipIndicator(Attributes.Controls.Defaults); break;
            case cgm::kMitreLimit: ReadMitreLimit(Attributes.Controls.Defaults); break;
            case cgm::kLineCap:
                ReadCaps(Attributes.Controls.Defaults.LineCap, Attributes.Controls.Defaults.LineDashCap);
                break;
            case cgm::kLineJoin: ReadJoin(Attributes.Controls.Defaults.LineJoin); break;
            case cgm::kEdgeCap:
                ReadCaps(Attributes.Controls.Defaults.EdgeCap, Attributes.Controls.Defaults.EdgeDashCap);
                break;
            case cgm::kEdgeJoin: ReadJoin(Attributes.Controls.Defaults.EdgeJoin); break;
            default:  // FONTLIST and every other element
                break;
        }
        if (Stop) break;
        SkipElement();
        ReadElementName();
    }
}
