#include "core/LineStyles.h"

namespace cgm {
namespace {

struct LineStyleEntry {
    lm2d::LineStyle::PatternType Pattern;
    int Count;
    float Dashes[8];
};

// The two tables differ on purpose: each reproduces the dash patterns its own
// encoding has always drawn, and they are indexed differently. The binary
// body maps every LINE TYPE onto one of its eleven styles (BinaryLineStyleIndex
// below); the clear-text body stores LINETYPE as written, so its table is
// indexed by the line type itself (1 solid, 2 dash, 3 dot, 4 dash-dot,
// 5 dash-dot-dot). Where they share an index they differ in three places: the
// binary dot (3) repeats its dot four times instead of twice, the binary
// style 6 is 0.6/0.1/0.2/0.1 instead of 0.4/0.2/0.2/0.2, and style 10
// (binary LINE TYPE 12) exists only in the binary table.
const LineStyleEntry kBinaryLineStyles[] = {
    {lm2d::LineStyle::INVISIBLE, 0, {}},
    {lm2d::LineStyle::SOLID, 0, {}},
    {lm2d::LineStyle::DASHED, 2, {0.5f, 0.5f}},
    {lm2d::LineStyle::DASHED, 8, {0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.25f}},
    {lm2d::LineStyle::DASHED, 4, {0.6f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 6, {0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 4, {0.6f, 0.1f, 0.2f, 0.1f}},
    {lm2d::LineStyle::DASHED, 6, {0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}},
    {lm2d::LineStyle::DASHED, 8, {0.25f, 0.15f, 0.0f, 0.15f, 0.15f, 0.15f, 0.0f, 0.15f}},
    {lm2d::LineStyle::DASHED, 2, {0.7f, 0.3f}},
    {lm2d::LineStyle::DASHED, 4, {0.25f, 0.25f, 0.25f, 0.25f}},
};

const LineStyleEntry kClearTextLineStyles[] = {
    {lm2d::LineStyle::INVISIBLE, 0, {}},
    {lm2d::LineStyle::SOLID, 0, {}},
    {lm2d::LineStyle::DASHED, 2, {0.5f, 0.5f}},
    {lm2d::LineStyle::DASHED, 4, {0.0f, 0.5f, 0.0f, 0.5f}},
    {lm2d::LineStyle::DASHED, 4, {0.6f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 6, {0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f}},
    {lm2d::LineStyle::DASHED, 4, {0.4f, 0.2f, 0.2f, 0.2f}},
    {lm2d::LineStyle::DASHED, 6, {0.3f, 0.15f, 0.125f, 0.15f, 0.125f, 0.15f}},
    {lm2d::LineStyle::DASHED, 8, {0.25f, 0.15f, 0.0f, 0.15f, 0.15f, 0.15f, 0.0f, 0.15f}},
    {lm2d::LineStyle::DASHED, 2, {0.7f, 0.3f}},
};

// Binary LINE TYPE -> index into kBinaryLineStyles.
constexpr int kBinaryStyleOfType[] = {
    0,   // 0
    1,   // 1 solid
    9,   // 2 dash
    3,   // 3 dot
    4,   // 4 dash-dot
    5,   // 5 dash-dot-dot
    1,   // 6
    1,   // 7
    1,   // 8
    2,   // 9
    6,   // 10
    6,   // 11
    10,  // 12
    7,   // 13
};

template <size_t N>
void Install(lm2d::DrawingData& drawing, const LineStyleEntry (&table)[N]) {
    unsigned index = 0;
    for (const LineStyleEntry& entry : table) {
        lm2d::LineStyle style;
        style.Set(entry.Pattern, entry.Count, entry.Dashes);
        drawing.LineStyles.SetLineStyleIndex(index++, style);
    }
}

}  // namespace

void InstallLineStyles(lm2d::DrawingData& drawing, LineStyleTable table) {
    if (table == LineStyleTable::Binary)
        Install(drawing, kBinaryLineStyles);
    else
        Install(drawing, kClearTextLineStyles);
}

int BinaryLineStyleIndex(int lineType) {
    constexpr int count = static_cast<int>(sizeof kBinaryStyleOfType / sizeof kBinaryStyleOfType[0]);
    return lineType >= 0 && lineType < count ? kBinaryStyleOfType[lineType] : 1;
}

}  // namespace cgm
