#include "lmrender/SheetMap.h"

#include "ArcGeometry.h"
#include "LabelPainter.h"
#include "SheetAccess.h"
#include "TextEncoding.h"
#include "util/Quoting.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace lmrender {

namespace {

// A number for JSON: never NaN or infinite (0 then).
void AppendNumber(std::string& out, double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(value) ? value : 0.0);
    out += text;
}

void AppendPoint(std::string& out, const PageLayout& page, const dg::DPoint2D& p) {
    out += '[';
    AppendNumber(out, page.X(p.x) * page.StretchX);
    out += ',';
    AppendNumber(out, page.Y(p.y) * page.StretchY);
    out += ']';
}

}  // namespace

std::string SheetMapJson(const lm2d::DrawingData& drawing, unsigned index, OutputFormat format,
                         const SizeRequest& request) {
    const lm2d::DrawingSheetData* sheet = drawing.GetDrawingSheet(index);
    if (!sheet) return "{}\n";
    PageLayout page = LayoutSheet(*sheet, format, request);
    std::string out = "{\"sheet\":" + std::to_string(index) + ",\"width\":";
    AppendNumber(out, page.Width);
    out += ",\"height\":";
    AppendNumber(out, page.Height);
    // page x = (x - extent min x) * scale + offset x, page y = (extent max y - y) * scale + offset y
    out += ",\"scale\":[";
    AppendNumber(out, page.Scale * page.StretchX);
    out += ',';
    AppendNumber(out, page.Scale * page.StretchY);
    out += "],\"offset\":[";
    AppendNumber(out, page.OffsetX * page.StretchX);
    out += ',';
    AppendNumber(out, page.OffsetY * page.StretchY);
    out += "],\"extent\":[";
    AppendNumber(out, page.Extent.Min.x);
    out += ',';
    AppendNumber(out, page.Extent.Min.y);
    out += ',';
    AppendNumber(out, page.Extent.Max.x);
    out += ',';
    AppendNumber(out, page.Extent.Max.y);
    out += "],\"unit\":";
    out += lumora::JsonString(sheet->Unit == dg::LengthUnit::UNKNOWN ? "" : dg::LengthUnit::Name(sheet->Unit));
    out += ",\"labels\":[";
    std::unique_ptr<FontResolver> fonts;
    size_t listed = 0;
    bool more = false;
    for (const lm2d::Primitive& p : sheet->GetPrimitives()) {
        if (p.Kind != lm2d::PrimitiveKind::Label && p.Kind != lm2d::PrimitiveKind::FontLabel) continue;
        const lm2d::LabelRecord* label = ItemOf(sheet->GetLabels(), p);
        if (!label) continue;
        if (listed == kMaxMapLabels) {
            more = true;
            break;
        }
        std::string text;
        for (char32_t c : LabelCodePoints(label->Text)) AppendUtf8(text, c);
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        if (!fonts) fonts = std::make_unique<FontResolver>();
        LabelLayout layout(*label, LabelHeight(*label, p.Kind), *fonts);
        dg::DPoint2D corners[4];
        if (!layout.InkCorners(corners)) {
            if (!Finite(label->Position)) continue;
            for (auto& c : corners) c = label->Position;
        }
        out += listed ? ",\n" : "\n";
        out += "{\"text\":";
        lumora::AppendJsonString(out, text, lumora::StrayByte::Latin1);
        out += ",\"corners\":[";
        for (int i = 0; i < 4; ++i) {
            if (i) out += ',';
            AppendPoint(out, page, corners[i]);
        }
        out += "]}";
        ++listed;
    }
    out += "],\"more_labels\":";
    out += more ? "true" : "false";
    out += "}\n";
    return out;
}

}  // namespace lmrender
