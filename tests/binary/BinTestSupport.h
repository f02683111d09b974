#pragma once
// Shared pieces of the binary reader tests: trace capture and loading of
// writer-built files; the parser with its internals in reach is the harness
// of tests/support.

#include "binary/CGMBinParser.h"
#include "core/PolygonSetFill.h"
#include "lm2d/DrawingData.h"
#include "support/BinaryHarness.h"
#include "support/CgmWriter.h"
#include "support/TempFile.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bintest {

using cgmtest::Bytes;
using cgmtest::CgmWriter;

using cgmtest::TempFile;
using cgmtest::TraceCapture;

// The harness under the binary reader tests' old name.
using TestParser = cgmtest::BinaryHarness;

// One load of a writer-built file into a fresh (or given) drawing.
struct Loaded {
    std::unique_ptr<TestParser> Parser = std::make_unique<TestParser>();
    lm2d::DrawingDataPtr Drawing;
    bool Result = false;

    lm2d::DrawingSheetData* Sheet(unsigned i) { return Drawing->GetDrawingSheet(i, false); }
    unsigned Sheets() const { return Drawing->GetTotalDrawingSheets(); }
};

inline void LoadInto(Loaded& l, const Bytes& data) {
    if (!l.Drawing) l.Drawing = new lm2d::DrawingData();
    TempFile file(data);
    l.Result = l.Parser->Load(file.Path.c_str(), l.Drawing.Get());
}

inline Loaded LoadBytes(const Bytes& data, bool fitArcs = false) {
    Loaded l;
    l.Parser->SetFitArc(fitArcs, 1.0f);
    LoadInto(l, data);
    return l;
}

// The points of one primitive.
inline std::vector<std::pair<double, double>> PointsOf(const lm2d::DrawingSheetData& sheet, const lm2d::Primitive& p) {
    std::vector<std::pair<double, double>> out;
    for (uint64_t i = 0; i < p.Count; ++i) {
        const dg::DPoint2D& q = sheet.GetPoints()[p.First + i];
        out.emplace_back(q.x, q.y);
    }
    return out;
}

inline std::vector<const lm2d::Primitive*> OfKind(const lm2d::DrawingSheetData& sheet, lm2d::PrimitiveKind kind) {
    std::vector<const lm2d::Primitive*> out;
    for (const auto& p : sheet.GetPrimitives())
        if (p.Kind == kind) out.push_back(&p);
    return out;
}

using PointVec = std::vector<std::pair<double, double>>;

// A metafile of one picture whose body is written by `body`, with the
// descriptor elements written by `descriptor` before BEGIN PICTURE.
template <class Descriptor, class Body>
Bytes OnePicture(Descriptor descriptor, Body body) {
    CgmWriter w;
    w.BeginMetafile();
    w.MetafileVersion(1);
    descriptor(w);
    w.BeginPicture();
    w.BeginPictureBody();
    body(w);
    w.EndPicture();
    w.EndMetafile();
    return w.Out;
}

template <class Body>
Bytes OnePicture(Body body) {
    return OnePicture([](CgmWriter&) {}, body);
}

}  // namespace bintest
