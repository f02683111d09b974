// Filling two or more polygons together: every contour goes to the GLU
// tessellator with the odd winding rule, and the triangles it delivers (as
// lists, strips or fans) are added to the sheet one by one as polygons of
// three points with the fill pen.

#include "core/Limits.h"
#include "core/PolygonSetFill.h"
#include "core/Vocabulary.h"
#include "lm2d/DrawingSheetData.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#ifndef CALLBACK
#define CALLBACK
#endif

namespace {

struct TessellationState {
    static constexpr int BlockCapacity = 256;
    int BlockUsed = 0;
    std::vector<std::unique_ptr<double[]>> Blocks;
    double* Vertices = nullptr;
    long VerticesUsed = 0;
    double Corner[3][3] = {};
    GLenum PrimitiveType = 0;
    int PrimitiveCount = 0;
    const PolygonSetFill::Target* Target = nullptr;

    void SetCorner(int k, const double* v) {
        Corner[k][0] = v[0];
        Corner[k][1] = v[1];
        Corner[k][2] = v[2];
    }
    void CopyCorner(int to, int from) {
        Corner[to][0] = Corner[from][0];
        Corner[to][1] = Corner[from][1];
        Corner[to][2] = Corner[from][2];
    }
    void Emit() {
        dg::DPoint2D tri[3] = {
            {Corner[0][0], Corner[0][1]}, {Corner[1][0], Corner[1][1]}, {Corner[2][0], Corner[2][1]}};
        Target->Drawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
        if (lm2d::DrawingSheetData* sheet = Target->Drawing->GetDrawingSheet(Target->Sheet, true))
            sheet->AddPolygon(3, tri);
    }
};

void CALLBACK OnBegin(GLenum type, void* data) {
    auto* s = static_cast<TessellationState*>(data);
    s->PrimitiveType = type;
    s->PrimitiveCount = 0;
}

void CALLBACK OnVertex(void* vertex, void* data) {
    auto* s = static_cast<TessellationState*>(data);
    const auto* v = static_cast<const double*>(vertex);
    int n = s->PrimitiveCount;
    if (s->PrimitiveType == GL_TRIANGLES) {
        s->SetCorner(n % 3, v);
        if (n % 3 == 2) s->Emit();
    } else if (s->PrimitiveType == GL_TRIANGLE_STRIP || s->PrimitiveType == GL_TRIANGLE_FAN) {
        if (n < 3) {
            s->SetCorner(n, v);
            if (n == 2) s->Emit();
        } else {
            if (s->PrimitiveType == GL_TRIANGLE_STRIP) s->CopyCorner(0, 1);
            s->CopyCorner(1, 2);
            s->SetCorner(2, v);
            s->Emit();
        }
    }
    s->PrimitiveCount = n + 1;
}

void CALLBACK OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto* s = static_cast<TessellationState*>(data);
    if (s->Blocks.empty() || s->BlockUsed == TessellationState::BlockCapacity) {
        s->Blocks.emplace_back(new double[3 * TessellationState::BlockCapacity]);
        s->BlockUsed = 0;
    }
    double* v = s->Blocks.back().get() + 3 * s->BlockUsed++;
    v[0] = coords[0];
    v[1] = coords[1];
    v[2] = coords[2];
    *out = v;
}

void CALLBACK OnIgnore(GLenum, void*) {}
void CALLBACK OnEnd(void*) {}

using Callback = void(CALLBACK*)();

// Stores the points of one contour that go to the tessellator, as (x, y, 0)
// in single precision, behind those already in the vertex buffer: a repeated
// closing point (and a repeated second point) is dropped from contours of
// more than four points, and so is every point that is not finite in single
// precision. Returns the number of points stored.
long StoreContour(TessellationState& s, const lm2d::dvPoint2DList& c, long capacity) {
    size_t n = c.GetSize();
    auto same = [&](size_t i, size_t j) {
        return static_cast<float>(c[i].x) == static_cast<float>(c[j].x) &&
               static_cast<float>(c[i].y) == static_cast<float>(c[j].y);
    };
    size_t from = 0, to = n;  // [from, to)
    if (n > 4) {
        int m = 0;
        if (same(0, n - 1)) {
            m = 1;
            if (same(1, n - 2)) m = 2;
        }
        if (m == 2) {
            from = 1;
            to = n - 1;
        } else if (m == 1) {
            from = 1;
            to = n;
        }
    }
    long stored = 0;
    for (size_t i = from; i < to; ++i) {
        if (s.VerticesUsed + 3 > capacity) break;  // never beyond the borrowed buffer
        const float x = static_cast<float>(c[i].x), y = static_cast<float>(c[i].y);
        // A point off the plane (NaN, infinite, or beyond single precision)
        // has no place in the outline, and a NaN crashes the tessellator.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        double* v = s.Vertices + s.VerticesUsed;
        v[0] = x;
        v[1] = y;
        v[2] = 0.0;
        s.VerticesUsed += 3;
        ++stored;
    }
    return stored;
}

// Contours as runs of stored points: [First, First + Count).
struct ContourRun {
    long First;
    long Count;
};

struct Edge {
    double X0, Y0, X1, Y1;  // X0 <= X1
    long From;              // index of its first point
    long Run;               // contour it belongs to
};

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Closed segments that meet (cross, touch or overlap), given overlapping x ranges.
bool Meet(const Edge& a, const Edge& b) {
    if (std::max(a.Y0, a.Y1) < std::min(b.Y0, b.Y1) || std::max(b.Y0, b.Y1) < std::min(a.Y0, a.Y1)) return false;
    const double d1 = Cross(a.X0, a.Y0, a.X1, a.Y1, b.X0, b.Y0), d2 = Cross(a.X0, a.Y0, a.X1, a.Y1, b.X1, b.Y1);
    const double d3 = Cross(b.X0, b.Y0, b.X1, b.Y1, a.X0, a.Y0), d4 = Cross(b.X0, b.Y0, b.X1, b.Y1, a.X1, a.Y1);
    return ((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0));
}

// Whether the stored contours are within the work one set may cost the
// tessellator: a sweep over x counts the most edges a vertical line crosses
// and the crossings between edges that are not neighbours in a contour.
bool WithinBounds(const double* v, const std::vector<ContourRun>& runs, long points) {
    if (points > cgm::limits::kMaxTessellatedPoints) return false;
    std::vector<Edge> edges;
    edges.reserve(static_cast<size_t>(points));
    for (size_t r = 0; r < runs.size(); ++r) {
        const ContourRun& run = runs[r];
        if (run.Count < 2) continue;
        for (long k = 0; k < run.Count; ++k) {
            const double* p = v + 3 * (run.First + k);
            const double* q = v + 3 * (run.First + (k + 1) % run.Count);
            Edge e{p[0], p[1], q[0], q[1], k, static_cast<long>(r)};
            if (e.X0 > e.X1) {
                std::swap(e.X0, e.X1);
                std::swap(e.Y0, e.Y1);
            }
            edges.push_back(e);
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.X0 < b.X0; });
    std::vector<const Edge*> active;
    long long tests = 0;
    long crossings = 0;
    size_t widest = 0;
    for (const Edge& e : edges) {
        for (size_t i = 0; i < active.size();) {
            const Edge& o = *active[i];
            if (o.X1 < e.X0) {  // behind the sweep line
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            ++i;
            if (++tests > cgm::limits::kMaxPairTests) return false;
            if (o.Run == e.Run) {
                const long count = runs[static_cast<size_t>(e.Run)].Count;
                const long gap = std::labs(o.From - e.From);
                if (gap <= 1 || gap == count - 1) continue;  // neighbours share a point
            }
            if (Meet(o, e) && ++crossings > cgm::limits::kMaxCrossings) return false;
        }
        active.push_back(&e);
        widest = std::max(widest, active.size());
    }
    return static_cast<long long>(points) * static_cast<long long>(widest) <= cgm::limits::kMaxSweepWork;
}

}  // namespace

bool PolygonSetFill::FillTessellated(const Target& target) {
    long points = 0;
    for (auto& polygon : Polygons)
        for (auto& contour : polygon->Contours) points += static_cast<long>(contour->GetSize());

    TessellationState s;
    s.Target = &target;
    if (points != 0) s.Vertices = target.VertexBuffer;
    long capacity = s.Vertices ? target.VertexBufferCapacity : 0;

    // Everything the tessellator would be fed goes to the vertex buffer
    // first, so that its cost can be judged before it starts.
    std::vector<ContourRun> runs;
    for (auto& polygon : Polygons) {
        for (auto& contour : polygon->Contours) {
            const long first = s.VerticesUsed / 3;
            runs.push_back({first, StoreContour(s, *contour, capacity)});
        }
    }
    if (!WithinBounds(s.Vertices, runs, s.VerticesUsed / 3)) return FillContours(target);

    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnIgnore));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(OnEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(OnCombine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessBeginPolygon(tess, &s);
    for (const ContourRun& run : runs) {
        gluTessBeginContour(tess);
        for (long k = 0; k < run.Count; ++k) {
            double* v = s.Vertices + 3 * (run.First + k);
            gluTessVertex(tess, v, v);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return true;
}
