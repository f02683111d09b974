#pragma once
// Value types of the drawing model: colours, points, vectors and the exact
// curved shapes (circles, circular and elliptical arcs) a sheet can hold.

#include "lmg/Export.h"

#include <cmath>

namespace dg {

// A full turn in radians.
constexpr double kTwoPi = 6.283185307179586;

struct LMG_API Color {
    float Red = 0.0f, Green = 0.0f, Blue = 0.0f, Alpha = 1.0f;

    Color() = default;
    Color(float r, float g, float b, float a = 1.0f) : Red(r), Green(g), Blue(b), Alpha(a) {}
    void Set(float r, float g, float b, float a = 1.0f) {
        Red = r;
        Green = g;
        Blue = b;
        Alpha = a;
    }
    bool operator==(const Color& o) const {
        return Red == o.Red && Green == o.Green && Blue == o.Blue && Alpha == o.Alpha;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }

    static const Color BLACK;
    static const Color WHITE;
};

struct DVec2 {
    double x = 0.0, y = 0.0;
    DVec2() = default;
    DVec2(double X, double Y) : x(X), y(Y) {}
    double Length() const { return std::hypot(x, y); }
};

struct DPoint2D {
    double x = 0.0, y = 0.0;
    DPoint2D() = default;
    DPoint2D(double X, double Y) : x(X), y(Y) {}
    bool operator==(const DPoint2D& o) const { return x == o.x && y == o.y; }
    bool operator!=(const DPoint2D& o) const { return !(*this == o); }
};

inline DVec2 operator-(const DPoint2D& a, const DPoint2D& b) { return {a.x - b.x, a.y - b.y}; }
inline DPoint2D operator+(const DPoint2D& a, const DVec2& v) { return {a.x + v.x, a.y + v.y}; }

struct FPoint3D {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct DBox2D {
    DPoint2D Min, Max;
    bool Empty = true;
    void Extend(const DPoint2D& p) {
        if (Empty) {
            Min = Max = p;
            Empty = false;
            return;
        }
        if (p.x < Min.x) Min.x = p.x;
        if (p.y < Min.y) Min.y = p.y;
        if (p.x > Max.x) Max.x = p.x;
        if (p.y > Max.y) Max.y = p.y;
    }
};

// Direction of a vector in radians, in [0, 2*pi).
LMG_API double Angle(const DVec2& v);
inline double Angle(double dx, double dy) { return Angle(DVec2(dx, dy)); }

struct DCircle2D {
    DPoint2D Center;
    double Radius = 0.0;
    DCircle2D() = default;
    DCircle2D(const DPoint2D& c, double r) : Center(c), Radius(r) {}
};

// A circular arc, counter-clockwise from StartAngle to EndAngle. Made either
// from three points (start, a point on the arc, end; ThreePoint is then true and
// the points are kept) or from centre, radius and angles. Three collinear points
// give a degenerate arc (Radius 0, Degenerate true).
struct LMG_API DCircularArc2D {
    DPoint2D Center;
    double Radius = 0.0;
    double StartAngle = 0.0;
    double EndAngle = 0.0;
    bool ThreePoint = false;
    bool Degenerate = false;
    DPoint2D Start, Middle, End;

    DCircularArc2D() = default;
    DCircularArc2D(const DPoint2D& start, const DPoint2D& intermediate, const DPoint2D& end);
    DCircularArc2D(const DPoint2D& center, double radius, double startAngle, double endAngle);
};

// An ellipse given by its centre and two conjugate semi-diameters:
// P(t) = Center + Axis1 * cos t + Axis2 * sin t.
struct LMG_API DEllipse2D {
    DPoint2D Center;
    DVec2 Axis1, Axis2;

    DEllipse2D() = default;
    DEllipse2D(const DPoint2D& c, const DVec2& a1, const DVec2& a2) : Center(c), Axis1(a1), Axis2(a2) {}
    // Parameter t in [0, 2*pi) of the point where the ray from the centre in
    // direction v meets the ellipse.
    double CalculateAngle(const DVec2& v) const;
    DPoint2D PointAt(double t) const {
        return {Center.x + Axis1.x * std::cos(t) + Axis2.x * std::sin(t),
                Center.y + Axis1.y * std::cos(t) + Axis2.y * std::sin(t)};
    }
};

// The part of an ellipse from parameter StartAngle to EndAngle, counter-clockwise
// in parameter space.
struct DEllipticalArc2D : DEllipse2D {
    double StartAngle = 0.0;
    double EndAngle = 0.0;

    DEllipticalArc2D() = default;
    DEllipticalArc2D(const DEllipse2D& e, double start, double end) : DEllipse2D(e), StartAngle(start), EndAngle(end) {}
    DEllipticalArc2D(const DPoint2D& c, const DVec2& a1, const DVec2& a2, double start, double end)
        : DEllipse2D(c, a1, a2), StartAngle(start), EndAngle(end) {}
};

struct LMG_API LengthUnit {
    enum : unsigned char {
        UNKNOWN = 0,
        MILLIMETER = 1,
        CENTIMETER = 2,
        METER = 3,
        INCH = 4,
        FOOT = 5,
        MICROMETER = 6,
    };
    // The unit of which one drawing unit is closest to `scale` base units
    // (for example MILLIMETER with 25.4 gives INCH); UNKNOWN when none is close.
    static unsigned char GetUnitFromScale(unsigned char baseUnit, double scale);
    static const char* Name(unsigned char unit);
};

}  // namespace dg
