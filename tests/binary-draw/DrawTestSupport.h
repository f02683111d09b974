#pragma once
// A binary parser whose picture-body handlers can be called one by one on
// parameter bytes made with the test-side writer, drawing into its own
// drawing data (sheet 1), with the trace channel captured.

#include "binary/CGMBinParser.h"
#include "dp/LMTracer.h"
#include "lm2d/DrawingData.h"

#include "../support/CgmWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace drawtest {

class DrawParser : public CGMBinParser {
public:
    DrawParser() : Drawing(new lm2d::DrawingData()) {
        TargetDrawing = Drawing.Get();
        CurrentSheet = 1;
    }

    // Makes `params` the current element's parameter data.
    void Feed(const cgmtest::Params& params) { Feed(params.Data); }
    void Feed(const cgmtest::Bytes& bytes) {
        ParamBuffer.reset(new unsigned char[bytes.size() + 1]);
        if (!bytes.empty()) std::memcpy(ParamBuffer.get(), bytes.data(), bytes.size());
        ParamCapacity = static_cast<int>(bytes.size());
        ParamTotal = ParamRemaining = static_cast<int>(bytes.size());
    }
    // Parameters encoded with the precisions the parser is using.
    cgmtest::Params Make() { return cgmtest::Params(W); }

    // Real VDC of the given form (1 fixed, 0 floating) and width.
    void UseRealVdc(int form, int bits) {
        VdcType = W.VdcType = 1;
        VdcRealForm = W.VdcRealForm = form;
        VdcRealPrecision = W.VdcReal = bits;
    }

    lm2d::DrawingSheetData& Sheet() { return *Drawing->GetDrawingSheet(0, true); }
    const std::vector<lm2d::Primitive>& Primitives() { return Sheet().GetPrimitives(); }
    const lm2d::DrawState& StateOf(const lm2d::Primitive& p) { return Drawing->GetStates()[p.State]; }
    // The points of a point primitive.
    std::vector<dg::DPoint2D> PointsOf(const lm2d::Primitive& p) {
        const auto& pool = Sheet().GetPoints();
        return std::vector<dg::DPoint2D>(pool.begin() + static_cast<long>(p.First),
                                         pool.begin() + static_cast<long>(p.First + p.Count));
    }

    using CGMBinParser::LastArcStyle;
    using CGMParser::ColourSelectionMode;
    using CGMParser::ColourTable;
    using CGMParser::ColourTableSize;
    using CGMParser::FontList;

    using CGMBinParser::ReadArc3Point;
    using CGMBinParser::ReadArcCentre;
    using CGMBinParser::ReadBSpline;
    using CGMBinParser::ReadCircle;
    using CGMBinParser::ReadEllipse;
    using CGMBinParser::ReadEllipticalArc;
    using CGMBinParser::ReadPolyBezier;

    using CGMBinParser::ReadCharacterExpansion;
    using CGMBinParser::ReadCharacterHeight;
    using CGMBinParser::ReadCharacterOrientation;
    using CGMBinParser::ReadCharacterSpacing;
    using CGMBinParser::ReadRestrictedText;
    using CGMBinParser::ReadText;
    using CGMBinParser::ReadTextAlignment;
    using CGMBinParser::ReadTextColour;
    using CGMBinParser::ReadTextFontIndex;
    using CGMBinParser::ReadTextPath;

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

    lm2d::DrawingDataPtr Drawing;
    cgmtest::Precisions W;  // the writer's view of the precisions
};

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    TraceCapture() { dp::SetTraceSink(&TraceCapture::Sink, this); }
    ~TraceCapture() { dp::SetTraceSink(nullptr, nullptr); }
    std::vector<std::string> Lines;

private:
    static void Sink(void* context, const char*, const char*, const char* message) {
        static_cast<TraceCapture*>(context)->Lines.emplace_back(message);
    }
};

}  // namespace drawtest
