#pragma once
// lumora convert: the drawing options, one file to its output files, and the
// batch of many files into a folder.

#include "cli/Commands.h"
#include "pool/JobResult.h"
#include "dg/Geometry.h"
#include "lm2d/DrawingData.h"
#include "lmrender/OutputFile.h"

#include <functional>
#include <string>
#include <vector>

namespace lumora {

struct ConvertSettings {
    lmrender::OutputFormat Format = lmrender::OutputFormat::Png;
    lmrender::SizeRequest Size;  // Size.Transparent for --background transparent
    // The sheets asked for (--sheet, --sheets), first and last of each range
    // (kToTheLast: to the last sheet); empty: every sheet.
    std::vector<std::pair<unsigned, unsigned>> Sheets;
    // --format json: the sheet's map (lmrender/SheetMap.h) for the page an
    // SVG of the same size request would have, instead of a picture.
    bool Map = false;
    bool Background = false;  // --background COLOUR
    dg::Color BackgroundColour;
};

constexpr unsigned kToTheLast = ~0u;

// Reads --format (or the extension of `output`), --sheet, --sheets,
// --width, --height, --stretch, --zoom, --dpi and --background. Prints the
// reason and returns false when one is wrong (a usage error).
bool ReadConvertSettings(const Options& options, const std::string& output, ConvertSettings& settings);

// Converts one file. `output` is the file for one sheet (or "-"); several
// sheets of PNG or SVG go to numbered files beside it. Fills `written` with
// the files made. Returns an exit status after printing any failure.
int ConvertFile(const Options& options, const ConvertSettings& settings, const std::string& input,
                const std::string& output, bool showProgress, std::vector<WrittenFile>* written = nullptr);

// OUT.png -> OUT-07.png: the sheet number zero-padded to `width` digits.
std::string NumberedPath(const std::string& path, unsigned sheet, unsigned width);

// The file extension of a format ("png", "svg", "pdf").
const char* FormatExtension(lmrender::OutputFormat format);

int RunBatchConvert(const Options& options, const ConvertSettings& settings);

// Draws the sheets into the open file `fd`: one sheet for PNG and SVG, one
// page per sheet for PDF. The one place lumora calls the renderer.
bool RenderSheets(const lm2d::DrawingData& drawing, const std::vector<unsigned>& sheets,
                  const ConvertSettings& settings, int fd, std::string& error,
                  const std::function<void(unsigned sheet, size_t done, size_t total)>& progress);

}  // namespace lumora
