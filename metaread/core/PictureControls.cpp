#include "core/PictureControls.h"

#include "core/Limits.h"

#include <algorithm>
#include <cmath>

namespace cgm {

void PictureControls::Reset() {
    Installed.clear();
    StartMetafile();
}

void PictureControls::StartMetafile() {
    Defaults = Values();
    Current = Values();
    VdcExtent[0] = VdcExtent[1] = 0.0;
    VdcExtent[2] = VdcExtent[3] = 32767.0;
}

void PictureControls::SetVdcExtent(double x1, double y1, double x2, double y2) {
    VdcExtent[0] = x1;
    VdcExtent[1] = y1;
    VdcExtent[2] = x2;
    VdcExtent[3] = y2;
}

void PictureControls::SetCaps(uint8_t& cap, uint8_t& dashCap, long capCode, long dashCapCode) {
    cap = static_cast<uint8_t>(capCode >= lm2d::CAP_UNSPECIFIED && capCode <= lm2d::CAP_TRIANGLE
                                   ? capCode
                                   : static_cast<long>(lm2d::CAP_UNSPECIFIED));
    dashCap = static_cast<uint8_t>(dashCapCode >= lm2d::DASH_CAP_UNSPECIFIED && dashCapCode <= lm2d::DASH_CAP_MATCH
                                       ? dashCapCode
                                       : static_cast<long>(lm2d::DASH_CAP_UNSPECIFIED));
}

void PictureControls::SetJoin(uint8_t& join, long code) {
    join = static_cast<uint8_t>(
        code >= lm2d::JOIN_UNSPECIFIED && code <= lm2d::JOIN_BEVEL ? code : static_cast<long>(lm2d::JOIN_UNSPECIFIED));
}

void PictureControls::SetMitreLimit(float& limit, double value) {
    if (value > 0.0 && value <= 3.4e38) limit = static_cast<float>(value);
}

void PictureControls::DefineLineType(Values& values, int type, float length, lm2d::LineStyle::LengthUnitType unit,
                                     const float* elements, size_t count, lm2d::LineStyleList& styles) {
    if (type >= 0) return;
    count = std::min(count, limits::kMaxDashElements);
    std::vector<float> dashes;
    bool anyDash = false;
    for (size_t i = 0; i < count; ++i) {
        float v = std::isfinite(elements[i]) && elements[i] > 0.0f ? elements[i] : 0.0f;
        anyDash = anyDash || v > 0.0f;
        dashes.push_back(v);
    }
    if (!anyDash) return;
    lm2d::LineStyle style;
    style.Set(lm2d::LineStyle::DASHED, static_cast<int>(dashes.size()), dashes.data());
    if (length > 0.0f && std::isfinite(length)) style.SetRepeat(length, unit);

    // One line style per distinct pattern, however many pictures define it.
    size_t k = 0;
    while (k < Installed.size() && !(Installed[k].Dashes == style.Dashes && Installed[k].Length == style.Length &&
                                     Installed[k].LengthUnit == style.LengthUnit))
        ++k;
    if (k == Installed.size()) {
        if (k >= limits::kMaxDefinedLineStyles) return;
        Installed.push_back(style);
        styles.SetLineStyleIndex(static_cast<unsigned>(kFirstDefinedLineStyle + k), style);
    }
    int index = kFirstDefinedLineStyle + static_cast<int>(k);
    for (auto& entry : values.LineTypeStyles) {
        if (entry.first == type) {
            entry.second = index;
            return;
        }
    }
    if (values.LineTypeStyles.size() < limits::kMaxLineTypeDefinitions) values.LineTypeStyles.emplace_back(type, index);
}

int PictureControls::StyleOfNegativeType(const Values& values, int type) {
    for (const auto& entry : values.LineTypeStyles)
        if (entry.first == type) return entry.second;
    return kPrivateLineStyle;
}

void PictureControls::Apply(lm2d::DrawingData& drawing, double scale) const {
    drawing.Clip = Current.Clip;
    const double* r = Current.HaveClipRectangle ? Current.ClipRectangle : VdcExtent;
    // Corners in either order, scaled as points are: the rectangle between them.
    double x1 = r[0] * scale, y1 = r[1] * scale, x2 = r[2] * scale, y2 = r[3] * scale;
    double rect[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    std::copy(rect, rect + 4, drawing.ClipRectangle);
    drawing.LineCap = Current.LineCap;
    drawing.LineDashCap = Current.LineDashCap;
    drawing.LineJoin = Current.LineJoin;
    drawing.EdgeCap = Current.EdgeCap;
    drawing.EdgeDashCap = Current.EdgeDashCap;
    drawing.EdgeJoin = Current.EdgeJoin;
    drawing.MitreLimit = Current.MitreLimit;
}

}  // namespace cgm
