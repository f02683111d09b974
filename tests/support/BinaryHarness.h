#pragma once
// The one way the tests reach into the binary reader: a CGMBinParser with the
// protected members the tests need in reach, which takes an element's
// parameter bytes (made with CgmWriter's Params) and hands them to a handler
// or to the picture-body dispatch, and which can read a whole byte stream as
// its file.

#include "support/CoreHarness.h"
#include "binary/CGMBinParser.h"
#include "support/CgmWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace cgmtest {

class BinaryHarness : public CoreHarness<CGMBinParser> {
public:
    // Makes `bytes` the current element's parameter data, the cursor at its start.
    void Feed(const Bytes& bytes) { SetParams(bytes.data(), bytes.size()); }
    void Feed(const cgmtest::Params& params) { Feed(params.Data); }
    // One picture-body element through the reader's dispatch.
    void Element(cgm::ElementKey key, const Bytes& params) {
        ElementClass = static_cast<int16_t>(key / 128);
        ElementId = static_cast<int16_t>(key % 128);
        ElementKey = key;
        Feed(params);
        DispatchBodyElement();
    }
    void Element(cgm::ElementKey key, const cgmtest::Params& params) { Element(key, params.Data); }
    // The current element's parameter data.
    Bytes CurrentParams() const { return Bytes(Params.Begin(), Params.Begin() + Params.Total()); }

    // Makes `data` the file the element layer reads from.
    void OpenBytes(const Bytes& data) {
        File = std::make_unique<TempFile>(data);
        Reader = std::make_unique<du::FileReader>();
        ASSERT_TRUE(Reader->Open(File->Path.c_str()));
    }

    // Walk and drawing state.
    using CGMBinParser::LastArcStyle;
    using CGMBinParser::Raster;

    // Stages and shared elements.
    using CGMBinParser::DispatchBodyElement;
    using CGMBinParser::LoadColourTable;
    using CGMBinParser::ReadPictureBody;

    // Primitives.
    using CGMBinParser::ReadArc3Point;
    using CGMBinParser::ReadArcCentre;
    using CGMBinParser::ReadBSpline;
    using CGMBinParser::ReadCircle;
    using CGMBinParser::ReadEllipse;
    using CGMBinParser::ReadEllipticalArc;
    using CGMBinParser::ReadPolyBezier;
    using CGMBinParser::ReadRestrictedText;
    using CGMBinParser::ReadText;

    // Attributes.
    using CGMBinParser::ReadCharacterExpansion;
    using CGMBinParser::ReadCharacterHeight;
    using CGMBinParser::ReadCharacterOrientation;
    using CGMBinParser::ReadCharacterSpacing;
    using CGMBinParser::ReadEdgeColour;
    using CGMBinParser::ReadEdgeType;
    using CGMBinParser::ReadEdgeVisibility;
    using CGMBinParser::ReadEdgeWidth;
    using CGMBinParser::ReadFillColour;
    using CGMBinParser::ReadHatchIndex;
    using CGMBinParser::ReadInteriorStyle;
    using CGMBinParser::ReadLineColour;
    using CGMBinParser::ReadLineType;
    using CGMBinParser::ReadLineWidth;
    using CGMBinParser::ReadMarkerColour;
    using CGMBinParser::ReadMarkerSize;
    using CGMBinParser::ReadMarkerType;
    using CGMBinParser::ReadRestrictedTextType;
    using CGMBinParser::ReadTextAlignment;
    using CGMBinParser::ReadTextColour;
    using CGMBinParser::ReadTextFontIndex;
    using CGMBinParser::ReadTextPath;

    // Raster elements.
    using CGMBinParser::BeginTileArray;
    using CGMBinParser::EndTileArray;
    using CGMBinParser::ReadBitonalTile;
    using CGMBinParser::ReadCellArray;
    using CGMBinParser::ReadTile;

private:
    std::unique_ptr<TempFile> File;
};

}  // namespace cgmtest
