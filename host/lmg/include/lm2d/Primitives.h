#pragma once
// What a sheet records for each call it receives. This is the tree handed to
// the renderer and to the JSON writer:
//  - every primitive carries the index of the DrawState (pens, current pen,
//    line/edge types, fill style, edge visibility, width units) that was in
//    force when it was added; equal consecutive states share one entry;
//  - point primitives keep their points in the sheet's point pool (First,
//    Count); other kinds index their own table (Item).

#include "dg/Geometry.h"
#include "du/Symbol.h"
#include "lm2d/PointPool.h"
#include "lm2d/Styles.h"
#include "lmg/Export.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace lm2d {

enum class PrimitiveKind : uint8_t {
    Polyline,
    DisjointPolyline,
    Polygon,
    Circle,
    CircularArc,
    EllipticalArc,
    Label,
    FontLabel,
    Bitmap,
    DerivedArcs,
    Region,
};

LMG_API const char* KindName(PrimitiveKind kind);

// The state a primitive is drawn with, declared once: DrawingData holds it as
// its base (loaders write Pens, CurrentPen, ... directly), a snapshot is a copy,
// and equality and hash work on the bytes. So the struct must stay trivially
// copyable and hold no padding, which the compiler checks: place a new field
// so no gap opens (a new flag takes one of the spare bytes). Floats compare
// by their bits: -0 and +0 differ (the pen setters store +0), equal NaNs match.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wpadded"
struct DrawState {
    PenList Pens;
    int CurrentPen = 0;
    int LineType = 1;
    int EdgeType = 1;
    int FillStyle = 0;
    int LineWidthUnit = 1;
    int EdgeWidthUnit = 1;
    bool EdgeVisible = false;
    // With Clip set, nothing is drawn outside ClipRectangle (x min, y min,
    // x max, y max, drawing units).
    bool Clip = false;
    // Ends and corners of lines and of edges (LineCap, DashCap, LineJoin codes).
    uint8_t LineCap = CAP_UNSPECIFIED;
    uint8_t LineDashCap = DASH_CAP_UNSPECIFIED;
    uint8_t LineJoin = JOIN_UNSPECIFIED;
    uint8_t EdgeCap = CAP_UNSPECIFIED;
    uint8_t EdgeDashCap = DASH_CAP_UNSPECIFIED;
    uint8_t EdgeJoin = JOIN_UNSPECIFIED;
    // Longest mitre, in line widths, before a corner is bevelled; 0 unspecified.
    float MitreLimit = 0.0f;
    double ClipRectangle[4] = {0.0, 0.0, 0.0, 0.0};

    bool operator==(const DrawState& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    bool operator!=(const DrawState& o) const { return !(*this == o); }
    const Pen& Current() const { return Pens.GetPen(CurrentPen); }
};
#pragma GCC diagnostic pop
static_assert(std::is_trivially_copyable<DrawState>::value, "states are copied and compared as bytes");

// 16 bytes: files of many small primitives hold about as many records as
// points. Indices are 32-bit, which is why a sheet's pool stops at
// PointPool::kMaxPoints.
struct Primitive {
    PrimitiveKind Kind;
    uint8_t Style = 0;    // arc style of arcs
    bool Filled = false;  // elliptical arcs
    uint32_t State = 0;   // index into DrawingData::States
    uint32_t First = 0;   // first point in the sheet's pool, or the item index
    uint32_t Count = 0;   // number of points
};
static_assert(sizeof(Primitive) == 16, "one record per primitive: keep it small");

// How a label is laid out, as the file gave it; the renderer places the
// characters from these. The values of the enumerations are the file's
// codes.
struct TextLayout {
    enum Horizontal : uint8_t { HNormal = 0, HLeft = 1, HCentre = 2, HRight = 3, HContinuous = 4 };
    enum Vertical : uint8_t { VNormal = 0, VTop = 1, VCap = 2, VHalf = 3, VBase = 4, VBottom = 5, VContinuous = 6 };
    enum Path : uint8_t { PathRight = 0, PathLeft = 1, PathUp = 2, PathDown = 3 };
    // RESTRICTED TEXT TYPE; None for text that is not restricted.
    enum Restriction : uint8_t {
        None = 0,
        Basic = 1,
        BoxedCap = 2,
        BoxedAll = 3,
        IsotropicCap = 4,
        IsotropicAll = 5,
        Justified = 6
    };

    // The text's point before any alignment; not finite when the label was
    // not made from a file's text element (Position then starts the text).
    dg::DPoint2D Reference = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    uint8_t HorizontalAlignment = HNormal;
    uint8_t VerticalAlignment = VNormal;
    uint8_t TextPath = PathRight;
    uint8_t RestrictedType = None;
    float ContinuousHorizontal = 0.0f;  // 0 left, 1 right of the text extent
    float ContinuousVertical = 0.0f;    // 0 bottom, 1 top
    float CharacterSpacing = 0.0f;      // added between characters, in character heights
    float ExpansionFactor = 1.0f;       // width of the characters against their natural width
    float RestrictedWidth = 0.0f;       // the box of restricted text, drawing units
    float RestrictedHeight = 0.0f;
};

struct LabelRecord {
    std::string Text;
    dg::DPoint2D Position;
    float Height = 0.0f;
    float Expansion = 1.0f;  // inverse character expansion: height / width
    float Angle = 0.0f;      // radians
    float Skew = 0.0f;       // degrees
    du::Symbol Font;
    TextLayout Layout;
};

struct BitmapRecord {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width = 0, Height = 0;  // from the block's header; 0 when it has none
    unsigned long Size = 0;
    std::unique_ptr<unsigned char[]> Block;
};

// One piece of a polyline after arc fitting: either the input points
// [First, First + Count) kept as a polyline, or an arc from input point First
// to input point First + Count - 1 that passes within the tolerance of all of
// them. SweepAngle is signed: positive counter-clockwise.
struct ArcFitPiece {
    bool IsArc = false;
    uint64_t First = 0;
    uint64_t Count = 0;
    dg::DPoint2D Center;
    double Radius = 0.0;
    double StartAngle = 0.0;
    double SweepAngle = 0.0;
};

// The primitive's First is the index of this record and Count the number of
// input points, which stay in the sheet's pool at PointFirst.
struct DerivedArcsRecord {
    double Tolerance = 0.0;
    uint64_t PointFirst = 0;
    std::vector<ArcFitPiece> Pieces;
};

// An area bounded by several closed contours, filled by the even-odd rule
// (a contour inside another makes a hole) and edged like a polygon. The
// primitive's First is the index of this record and Count the number of
// points, which stay in the sheet's pool at PointFirst, contour after
// contour; Contours holds the number of points of each.
struct RegionRecord {
    uint64_t PointFirst = 0;
    std::vector<uint32_t> Contours;
};

// Splits the polyline pts[0..n) into arcs and polyline pieces. Pieces cover
// the points in order; consecutive pieces share their end point.
LMG_API std::vector<ArcFitPiece> FitArcs(const dg::DPoint2D* pts, uint64_t n, double tolerance);

}  // namespace lm2d
