#include "core/Vocabulary.h"

namespace cgm {

namespace {

// HATCH INDEX 1 to 6 -> fill style of the drawing data.
constexpr FillStyle kFillStyleOfHatch[] = {
    FillStyle::HatchHorizontal,     // 1 horizontal
    FillStyle::HatchVertical,       // 2 vertical
    FillStyle::HatchPositiveSlope,  // 3 positive slope
    FillStyle::HatchNegativeSlope,  // 4 negative slope
    FillStyle::HatchCross,          // 5 horizontal and vertical cross
    FillStyle::HatchDiagonalCross,  // 6 positive and negative slope cross
};

}  // namespace

bool IsHatched(int interiorStyle) {
    return interiorStyle == static_cast<int>(InteriorStyle::Pattern) ||
           interiorStyle == static_cast<int>(InteriorStyle::Hatch);
}

int FillStyleOf(int interiorStyle, int hatchIndex) {
    if (interiorStyle == static_cast<int>(InteriorStyle::Solid)) return FillStyleCode(FillStyle::Solid);
    if (!IsHatched(interiorStyle)) return FillStyleCode(FillStyle::Hollow);
    constexpr int count = static_cast<int>(sizeof kFillStyleOfHatch / sizeof kFillStyleOfHatch[0]);
    return FillStyleCode(hatchIndex >= 1 && hatchIndex <= count ? kFillStyleOfHatch[hatchIndex - 1]
                                                                : FillStyle::HatchHorizontal);
}

}  // namespace cgm
