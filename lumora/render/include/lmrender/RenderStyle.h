#pragma once
// The fixed choices of how the model's codes look on a page. All lengths are
// device units: pixels for raster output, points for vector output.

namespace lmrender {

// Thinnest line drawn: width 0 and every width that would come out thinner.
constexpr double kRasterHairline = 1.0;
constexpr double kVectorHairline = 0.5;
// A scaled width of 1 is the page's long side divided by this (1 pixel on
// the default 1024-pixel page).
constexpr double kNominalWidthDivisor = 1024.0;
// One repeat of a dash pattern: the longer of this many line widths and
// this fraction of the page's long side (16 pixels on the default page).
constexpr double kDashPatternWidths = 12.0;
constexpr double kDashPatternFraction = 1.0 / 64.0;
// Distance between hatch lines: this fraction of the page's long side, and
// never closer than kMinHatchSpacing.
constexpr double kHatchSpacingFraction = 1.0 / 128.0;
constexpr double kMinHatchSpacing = 4.0;
// Consecutive line primitives of one opaque stroke style share a cairo path
// of at most this many segments.
constexpr unsigned kMaxBatchSegments = 1024;
// Points of a polyline closer than this to the last point drawn are passed
// over (a quarter pixel; a twentieth of a point in vector output).
constexpr double kMinRasterStep = 0.25;
constexpr double kMinVectorStep = 0.05;
// Families behind a label's font when the name is empty or its family is not
// on the system: a face of Helvetica's metrics (the URW or Liberation faces
// answer it), then any sans-serif. DejaVu Sans, fontconfig's own sans-serif,
// sets a line about a fifth wider at the same capital height.
constexpr const char* kFallbackFontFamily = "Helvetica,sans-serif";

}  // namespace lmrender
