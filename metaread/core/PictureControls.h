// What both encodings read the same way into the drawing state: the clip
// rectangle and indicator, line and edge ends and corners, the mitre limit,
// and the line types a metafile defines (LINE AND EDGE TYPE DEFINITION).
//
// Each picture starts from the defaults: the metafile's standard defaults,
// or what its defaults replacement set (clipping on, to the VDC extent; ends
// and corners unspecified; no definitions). The readers decode their bytes or
// tokens into Current; the attribute state makes what the metafile
// descriptor left the Defaults, and hands Current to the drawing with Apply.
#pragma once

#include "lm2d/DrawingData.h"
#include "lm2d/Styles.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cgm {

class PictureControls {
public:
    // The line style negative line types without a definition draw with
    // (dash and gap alike): a private type is some dashed line, never solid.
    static constexpr int kPrivateLineStyle = 2;
    // Defined patterns get line styles from this index on; below it are the
    // styles each picture installs.
    static constexpr int kFirstDefinedLineStyle = 64;

    struct Values {
        bool Clip = true;
        // CLIP RECTANGLE (VDC, not scaled); without one, the VDC extent.
        bool HaveClipRectangle = false;
        double ClipRectangle[4] = {0.0, 0.0, 0.0, 0.0};
        uint8_t LineCap = lm2d::CAP_UNSPECIFIED;
        uint8_t LineDashCap = lm2d::DASH_CAP_UNSPECIFIED;
        uint8_t LineJoin = lm2d::JOIN_UNSPECIFIED;
        uint8_t EdgeCap = lm2d::CAP_UNSPECIFIED;
        uint8_t EdgeDashCap = lm2d::DASH_CAP_UNSPECIFIED;
        uint8_t EdgeJoin = lm2d::JOIN_UNSPECIFIED;
        float MitreLimit = 0.0f;  // 0: unspecified
        // Defined line type -> line style index.
        std::vector<std::pair<int, int>> LineTypeStyles;
    };

    // Start of a load: no patterns installed, and as StartMetafile.
    void Reset();
    // Start of a metafile: defaults and current values to the standard's.
    void StartMetafile();
    // BEGIN PICTURE: the current values from the defaults.
    void StartPicture() { Current = Defaults; }
    // The picture's VDC extent (not scaled), what clipping defaults to.
    void SetVdcExtent(double x1, double y1, double x2, double y2);

    // Setters of the element values: codes outside their element's range
    // are unspecified; a mitre limit that is not a positive finite number
    // is ignored.
    static void SetCaps(uint8_t& cap, uint8_t& dashCap, long capCode, long dashCapCode);
    static void SetJoin(uint8_t& join, long code);
    static void SetMitreLimit(float& limit, double value);

    // LINE AND EDGE TYPE DEFINITION: line type `type` (negative) draws
    // `elements` (relative dash and gap lengths, by turns), one repeat
    // `length` long in `unit` (zero length: the renderer's length). The
    // pattern becomes a line style of the drawing (one per distinct pattern
    // in a load). Non-negative types, and patterns without a positive
    // element, change nothing.
    void DefineLineType(Values& values, int type, float length, lm2d::LineStyle::LengthUnitType unit,
                        const float* elements, size_t count, lm2d::LineStyleList& styles);
    // The line style of a negative line type, as `values` define it.
    static int StyleOfNegativeType(const Values& values, int type);
    // True when line style `index` holds a pattern this load defined.
    bool IsDefinedStyle(int index) const {
        return index >= kFirstDefinedLineStyle && index - kFirstDefinedLineStyle < static_cast<long>(Installed.size());
    }

    // Hands the current values to the drawing; `scale` is the coordinate
    // scale points are read with.
    void Apply(lm2d::DrawingData& drawing, double scale) const;

    Values Defaults;
    Values Current;

private:
    double VdcExtent[4] = {0.0, 0.0, 32767.0, 32767.0};
    // The patterns installed in this load, by style index from
    // kFirstDefinedLineStyle on.
    std::vector<lm2d::LineStyle> Installed;
};

}  // namespace cgm
