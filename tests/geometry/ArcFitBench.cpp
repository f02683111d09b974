// Times lm2d::FitArcs on polylines of a million points (not a test: run by
// hand, build/bin/arcfit_bench).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "lm2d/Primitives.h"
using namespace std::chrono;
// Times the arc fitter on a million points for several shapes, from one circle to random points.
// The shapes are built one after another in the same vector, and each is handed to run, which
// prints the time and the pieces found. Nothing is checked.
static const double kPi = 3.14159265358979323846;
static void run(const char* name, const std::vector<dg::DPoint2D>& p, double tol) {
    auto t0 = steady_clock::now();
    auto pieces = lm2d::FitArcs(p.data(), p.size(), tol);
    // Taken before counting and printing, so that the fit alone is timed.
    double s = duration<double>(steady_clock::now() - t0).count();
    int arcs = 0;
    for (auto& q : pieces) arcs += q.IsArc;
    std::printf("%-34s n=%zu tol=%g: %.3f s, %zu pieces (%d arcs)\n", name, p.size(), tol, s, pieces.size(), arcs);
}
int main() {
    const size_t n = 1000000;
    std::vector<dg::DPoint2D> p(n);
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last point at a full turn, which closes the circle.
        double a = 2 * kPi * i / (n - 1);
        p[i] = {100 * std::cos(a), 100 * std::sin(a)};
    }
    run("one full circle", p, 1e-6);
    for (size_t i = 0; i < n; ++i) {
        double a = 2 * kPi * 50 * i / n;
        p[i] = {100 * std::cos(a), 100 * std::sin(a)};
    }
    run("50 turns (circle repeated)", p, 1e-6);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1e-4, 1e-4);
    for (size_t i = 0; i < n; ++i) {
        double a = 2 * kPi * 20 * i / n;
        // Integer division keeps the radius constant for 5000 points, a tenth of a turn, then
        // steps it: 100, 101, up to 106 and back to 100 at i = 35000.
        double r = 100 + (i / 5000) % 7;
        p[i] = {r * std::cos(a) + u(rng), r * std::sin(a) + u(rng)};
    }
    run("arcs of 5000 pts + noise", p, 1e-3);
    for (size_t i = 0; i < n; ++i) p[i] = {double(i), double(i % 2)};
    run("zig-zag", p, 0.01);
    for (size_t i = 0; i < n; ++i) p[i] = {double(i), 2.0 * i};
    run("straight line", p, 0.01);
    std::uniform_real_distribution<double> w(-100, 100);
    for (size_t i = 0; i < n; ++i) p[i] = {w(rng), w(rng)};
    run("random points", p, 0.01);
    for (size_t i = 0; i < n; ++i) {
        double a = 0.01 * i;
        double r = 1 + 1e-4 * i;
        p[i] = {r * std::cos(a), r * std::sin(a)};
    }
    run("spiral", p, 1e-3);
}
