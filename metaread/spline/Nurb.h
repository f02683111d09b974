#pragma once
// B-spline curves as plain heap records: a knot vector, a control polygon of
// homogeneous points and the curve that owns both, with Cox-de Boor
// evaluation. C-style on purpose: status results are 0 (success) or -1
// (failure), creators return the record or null, and invalid input is
// reported with one line on standard output.
//
// Every record and array is a malloc block; release records with their
// destroy function and hint arrays with free().

#include <cstdint>

struct dnrbKnotVector {
    std::int32_t order;      // degree + 1, at least 1; evaluated up to cgm::limits::kNurbMaxOrder
    std::int32_t knotCount;  // at least order
    double* knots;           // knotCount values, non-decreasing
};

struct nurbControlPoint {
    double x, y, z, w;  // x, y, z already multiplied by w when rational
};

struct nurbControlPolygon {
    std::int32_t controlPointCount;  // at least 1
    nurbControlPoint* controlPoints;
};

struct nurbCurve {
    std::int32_t rational;  // 1: divide by the blended weight
    std::int32_t closed;    // 1: first and last control points coincide
    dnrbKnotVector* knotVector;
    nurbControlPolygon* controlPolygon;
};

// knots: knotCount doubles, controlPoints: 4 * controlPointCount doubles
// (x, y, z, w per point); either may be null for a zero-filled array. When
// both are given, `closed` is recomputed from the control points.
nurbCurve* nurbCurveCreate(std::int32_t order, std::int32_t knotCount, const double* knots,
                           std::int32_t controlPointCount, const double* controlPoints, std::int32_t rational,
                           std::int32_t closed);
void nurbCurveDestroy(nurbCurve* curve);

// Writes x, y, z to point[0..2] on success; leaves it untouched on failure.
int nurbCurveEvaluate(const nurbCurve* curve, double u, double* point);

// Parameters where the curve may have a corner (knots of multiplicity at
// least order - 1, ends included). *values is a new malloc block (null when
// *count is 0) that the caller frees.
int nurbCurveGetHint(const nurbCurve* curve, std::int32_t* count, double** values);

// Copies the knots, clamps both ends to multiplicity `order` and validates.
dnrbKnotVector* dnrbKnotVectorCreate(std::int32_t order, std::int32_t knotCount, const double* knots);
void dnrbKnotVectorDestroy(dnrbKnotVector* knotVector);

// points: 4 * count doubles (x, y, z, w per point), or null.
nurbControlPolygon* nurbControlPolygonCreate(std::int32_t count, const double* points);
void nurbControlPolygonDestroy(nurbControlPolygon* polygon);

// Index of the knot span holding u, or -1.
std::int32_t dnrbFindSpan(const dnrbKnotVector* knotVector, double u);

// Writes the `order` non-zero basis functions at u on span `span` to values.
int dnrbBasisFunctionCompute(const dnrbKnotVector* knotVector, double u, std::int32_t span, double* values);

int nurbCurveIsClosed(const nurbCurve* curve);

// Flattens small decreases in place; rejects a vector that drops by at least
// 0.001 of its range.
int dnrbKnotVectorValidate(dnrbKnotVector* knotVector);
