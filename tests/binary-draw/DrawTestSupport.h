#pragma once
// A binary parser whose picture-body handlers can be called one by one on
// parameter bytes made with the test-side writer, drawing into its own
// drawing data (sheet 1), with the trace channel captured.

#include "lm2d/DrawingData.h"

#include "support/BinaryHarness.h"
#include "support/CgmWriter.h"
#include "support/TraceCapture.h"

#include <string>
#include <vector>

namespace drawtest {

class DrawParser : public cgmtest::BinaryHarness {
public:
    DrawParser() : Drawing(new lm2d::DrawingData()) {
        TargetDrawing = Drawing.Get();
        CurrentSheet = 1;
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

    lm2d::DrawingDataPtr Drawing;
    cgmtest::Precisions W;  // the writer's view of the precisions
};

using cgmtest::TraceCapture;

}  // namespace drawtest
