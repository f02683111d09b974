#pragma once
// Writes sheets of a drawing to PNG, SVG or PDF files.

#include "lm2d/DrawingData.h"
#include "lmrender/PageLayout.h"
#include "lmrender/SheetRenderer.h"

#include <string>
#include <vector>

namespace lmrender {

enum class OutputFormat { Png, Svg, Pdf };

// The format named by the file's extension (case ignored); false when there
// is none of ours.
bool FormatFromPath(const std::string& path, OutputFormat& format);

// Raster pages larger than this are refused (cairo's limit is 32767).
constexpr double kMaxRasterSide = 16384.0;
constexpr double kMaxRasterPixels = 128.0 * 1024 * 1024;
// Vector pages larger than this many points on a side are refused (the
// PDF limit is 14400).
constexpr double kMaxVectorSide = 14400.0;

// The page a sheet gets for this format and request.
PageLayout LayoutSheet(const lm2d::DrawingSheetData& sheet, OutputFormat format, const SizeRequest& request);

// The writers below take an open descriptor and write through it as cairo
// hands the bytes over; nothing is opened by name. The first write error
// fails the call with `error` set to the system's reason ("No space left on
// device"); the caller decides what happens to the half-written file. A PNG
// written for a request with Dpi records that resolution (pHYs).
//
// Those taking a path create or truncate the file at the path: for tests and
// tools writing to a folder of their own.

// Draws one sheet into a PNG or SVG file. False with `error` set on failure.
bool WriteSheetFile(const lm2d::DrawingData& drawing, unsigned sheet, OutputFormat format, const SizeRequest& request,
                    int fd, std::string& error, const PrimitiveProgress& progress = PrimitiveProgress());
bool WriteSheetFile(const lm2d::DrawingData& drawing, unsigned sheet, OutputFormat format, const SizeRequest& request,
                    const std::string& path, std::string& error,
                    const PrimitiveProgress& progress = PrimitiveProgress());

// Draws sheets into PNG or SVG files, sheets[i] into paths[i], several at a
// time: one worker for each processor this process may run on, at most
// `workers` when that is not 0. False with `error` set for the first sheet
// (in the order given) that failed; the sheets after a failure may be left
// undrawn. `progress` is called by one worker at a time.
// The same into descriptors; `failedIndex` receives the index of the sheet
// that failed.
bool WriteSheetDescriptors(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, OutputFormat format,
                           const SizeRequest& request, const std::vector<int>& fds, std::string& error,
                           const std::function<void(unsigned sheet, size_t done, size_t total)>& progress = {},
                           unsigned workers = 0, size_t* failedIndex = nullptr);
bool WriteSheetFiles(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, OutputFormat format,
                     const SizeRequest& request, const std::vector<std::string>& paths, std::string& error,
                     const std::function<void(unsigned sheet, size_t done, size_t total)>& progress = {},
                     unsigned workers = 0);

// Draws the sheets, one page each, into a PDF file.
bool WritePdfFile(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, const SizeRequest& request,
                  int fd, std::string& error,
                  const std::function<void(size_t page, size_t done, size_t total)>& progress = {});
bool WritePdfFile(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets, const SizeRequest& request,
                  const std::string& path, std::string& error,
                  const std::function<void(size_t page, size_t done, size_t total)>& progress = {});

}  // namespace lmrender
