// Filling two or more polygons together: every contour goes to the GLU
// tessellator with the odd winding rule, and the triangles it delivers (as
// lists, strips or fans) are added to the sheet one by one as polygons of
// three points with the fill pen.

#include "core/CGMParser.h"
#include "core/PolygonSetFill.h"

#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <vector>

#ifndef CALLBACK
#define CALLBACK
#endif

struct TessellationState {
    static constexpr int BlockCapacity = 256;
    int BlockUsed = 0;
    std::vector<std::unique_ptr<double[]>> Blocks;
    double* Vertices = nullptr;
    long VerticesUsed = 0;
    double Corner[3][3] = {};
    GLenum PrimitiveType = 0;
    int PrimitiveCount = 0;
    CGMParser* Parser = nullptr;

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
        dg::DPoint2D tri[3] = {{Corner[0][0], Corner[0][1]}, {Corner[1][0], Corner[1][1]}, {Corner[2][0], Corner[2][1]}};
        Parser->TargetDrawing->CurrentPen = 2;
        if (lm2d::DrawingSheetData* sheet = Parser->CurrentSheetData()) sheet->AddPolygon(3, tri);
    }
};

namespace {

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

void CALLBACK OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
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

// Feeds one contour: a repeated closing point (and a repeated second point)
// is dropped from contours of more than four points, and so is every point
// that is not finite in single precision.
void FeedContour(GLUtesselator* tess, TessellationState& s, const lm2d::dvPoint2DList& c, long capacity) {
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
    for (size_t i = from; i < to; ++i) {
        if (s.VerticesUsed + 3 > capacity) return;  // never beyond the borrowed buffer
        const float x = static_cast<float>(c[i].x), y = static_cast<float>(c[i].y);
        // A point off the plane (NaN, infinite, or beyond single precision)
        // has no place in the outline, and a NaN crashes the tessellator.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        double* v = s.Vertices + s.VerticesUsed;
        v[0] = x;
        v[1] = y;
        v[2] = 0.0;
        s.VerticesUsed += 3;
        gluTessVertex(tess, v, v);
    }
}

}  // namespace

bool PolygonSetFill::FillTessellated() {
    long points = 0;
    for (auto& polygon : Polygons)
        for (auto& contour : polygon->Contours) points += static_cast<long>(contour->GetSize());

    TessellationState s;
    s.Parser = Parser;
    if (points != 0) s.Vertices = VertexBuffer;
    long capacity = s.Vertices ? VertexBufferCapacity : 0;

    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnIgnore));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(OnEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(OnCombine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessBeginPolygon(tess, &s);
    for (auto& polygon : Polygons) {
        for (auto& contour : polygon->Contours) {
            gluTessBeginContour(tess);
            FeedContour(tess, s, *contour, capacity);
            gluTessEndContour(tess);
        }
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return true;
}
