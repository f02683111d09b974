#pragma once
// What a viewer needs to point at things on a drawn sheet: the page the
// sheet gets, how drawing units land on it, the sheet's length unit, and
// every label's text with the corners of its ink on the page. lumora serve's
// drawing page searches labels and measures from it without the model.

#include "lm2d/DrawingData.h"
#include "lmrender/OutputFile.h"

#include <string>

namespace lmrender {

// Labels listed at most per sheet; the map says when more were left out.
constexpr size_t kMaxMapLabels = 100000;

// The map of `sheet` as one JSON object (see docs/serve.md), for the page
// that WriteSheetFile makes with the same format and request.
std::string SheetMapJson(const lm2d::DrawingData& drawing, unsigned sheet, OutputFormat format,
                         const SizeRequest& request);

}  // namespace lmrender
