// The attribute state both readers share. A reader decodes an element's
// bytes or tokens and hands the values to this object, which keeps them and
// sets what they mean in the drawing data: the fill style from the interior
// style and hatch index, pen widths and colours, the marker settings, the
// colour table with its size and selection mode, the font list, and what a
// picture starts with.
//
// A new attribute: a field below (in PictureAttributes when the metafile
// defaults may set it, so that the defaults snapshot carries it), a setter
// that puts it into the drawing data, and in each reader one dispatch key
// that decodes the value and calls the setter.
#pragma once

#include "core/LineStyles.h"
#include "core/Markers.h"
#include "core/PenDefaults.h"
#include "core/Vocabulary.h"
#include "dg/Geometry.h"
#include "lm2d/DrawingData.h"

#include <string>
#include <vector>

namespace cgm {

// LINE WIDTH, EDGE WIDTH and MARKER SIZE SPECIFICATION MODE values.
enum class SpecificationMode : int { Absolute = 0, Scaled = 1, Fractional = 2, Millimetres = 3 };

// The attributes that the metafile defaults may set and that a picture can
// start with again: the metafile defaults are a second copy of this struct.
struct PictureAttributes {
    int LineWidthMode = 1;
    int EdgeWidthMode = 1;
    float LineWidth = 1.0f;
    float EdgeWidth = 1.0f;
    int InteriorStyle = static_cast<int>(cgm::InteriorStyle::Hollow);
    int HatchIndex = 1;
    // SCALING MODE: 0 abstract, 1 metric with CoordinateScale millimetres per VDC unit.
    int ScaleMode = 0;
    float CoordinateScale = 1.0f;
    dg::Color Background{1.0f, 1.0f, 1.0f, 1.0f};
    // VDC EXTENT of the defaults: every picture's extent until its own.
    bool HaveVdcExtent = false;
    double VdcExtent[4] = {0.0, 0.0, 0.0, 0.0};
};

// The text attributes that only the label's layout reads (the drawing data's
// label members hold the others), in the file's codes, handed to every label.
struct TextAttributes {
    int Horizontal = 0;  // TEXT ALIGNMENT: 0 normal, 1 left, 2 centre, 3 right, 4 continuous
    int Vertical = 0;    // 0 normal, 1 top, 2 cap, 3 half, 4 base, 5 bottom, 6 continuous
    float ContinuousHorizontal = 0.0f;
    float ContinuousVertical = 0.0f;
    float Spacing = 0.0f;          // CHARACTER SPACING
    float ExpansionFactor = 1.0f;  // CHARACTER EXPANSION FACTOR
    int RestrictedType = 1;        // RESTRICTED TEXT TYPE: 1 basic ... 6 justified

    // TEXT ALIGNMENT; a code out of range keeps that part.
    void SetAlignment(int horizontal, int vertical, double continuousHorizontal, double continuousVertical);
    // A value that is not finite is ignored, as is an expansion of 0.
    void SetSpacing(double spacing);
    void SetExpansionFactor(double factor);
    // A type out of range is ignored.
    void SetRestrictedType(int type);
};

// The drawing's fill style for an interior style and hatch index: solid,
// hatched (pattern and hatch alike, by the hatch index; indexes other than 1
// to 6 hatch horizontally) or hollow (hollow, empty and unknown styles).
int FillStyleOf(int interiorStyle, int hatchIndex);
bool IsHatched(int interiorStyle);

// The drawing data's width unit for a width specification mode: absolute
// widths are in VDC (3), the other modes scaled (1).
constexpr int WidthUnitOf(int mode) { return mode == 0 ? 3 : 1; }

// What the next primitives are drawn with. The current values are the
// PictureAttributes this class derives from; Defaults holds the metafile
// defaults.
class AttributeState : public PictureAttributes {
public:
    PictureAttributes Defaults;
    // Kept for the whole load: MARKER SIZE SPECIFICATION MODE (no default
    // of its own), the marker attributes, and which pens a colour element set.
    int MarkerSizeMode = 1;
    MarkerAttributes Marker;
    // Kept for the whole load: the shift TEXT ALIGNMENT asks of labels
    // (AlignmentShiftFor) and the TEXT PATH (TextPathFor).
    int HorizontalAlignment = 0;
    int TextPath = 0;
    // Kept for the whole load: alignment, spacing, expansion and restricted
    // text type as the labels' layout reads them.
    TextAttributes Text;
    PenDefaults PenColours;
    // Indexed colours: ColourTableSize entries are in use (the table may hold more).
    std::vector<dg::Color> ColourTable;
    int ColourTableSize = 256;
    int ColourSelectionMode = 0;
    std::vector<std::string> FontList;

    AttributeState();

    // The colour table of 256 black entries and indexed colour selection.
    void ResetColours();
    // The start of a load: markers and pen marks.
    void StartLoad();
    // The start of a metafile: current values and defaults to their initial values.
    void StartMetafile();

    // BEGIN PICTURE: the encoding's line styles, the line, edge, fill and
    // text pens black and of width 0, the coordinate scale of the defaults
    // (with `restoreDefaults` the whole defaults snapshot), the picture's
    // VDC extent, and the default colour for every pen not set.
    void StartPicture(lm2d::DrawingData& drawing, LineStyleTable styles, int vdcType, bool restoreDefaults);

    // ---- Widths ---------------------------------------------------------------
    void SetLineWidth(float width, lm2d::DrawingData& drawing);
    void SetEdgeWidth(float width, lm2d::DrawingData& drawing);

    // ---- Fill -----------------------------------------------------------------
    // INTERIOR STYLE and HATCH INDEX, with the fill style they give.
    void SetInteriorStyle(int style, lm2d::DrawingData& drawing);
    void SetHatchIndex(int index, lm2d::DrawingData& drawing);

    // ---- Markers --------------------------------------------------------------
    void SetMarkerSizeMode(int mode);
    // The VDC extent markers are sized from, in unscaled VDC.
    void SetVdcExtent(const double extent[4]);

    // ---- Colours --------------------------------------------------------------
    // LINE, EDGE, FILL, TEXT or MARKER COLOUR: the pen's colour (alpha 1).
    void SetPenColour(Pen pen, const dg::Color& colour, lm2d::DrawingData& drawing);
    // Colour-table entry `index`, or `outOfRange` for an index the table lacks.
    dg::Color IndexedColour(long long index, const dg::Color& outOfRange) const;
    void SetColourSelectionMode(int mode, lm2d::DrawingData& drawing);
    // MAXIMUM COLOUR INDEX: the table grows to index + 1 entries (index is a
    // valid index), at most `maxEntries`; it never shrinks.
    void SetMaximumColourIndex(long long index, long long maxEntries);
    // One COLOUR TABLE entry; false when `index` lies outside the table in use.
    bool SetTableColour(long long index, const dg::Color& colour);
    // After a COLOUR TABLE: pens no colour element set follow the new entry 1.
    void ColourTableChanged(lm2d::DrawingData& drawing);

    // ---- Fonts ----------------------------------------------------------------
    // A FONTLIST name; false when the list is full (entries or bytes).
    bool AddFont(const std::string& name);
    // TEXT FONT INDEX: the 1-based font of the list; other indexes change nothing.
    void SetTextFontIndex(long long index, lm2d::DrawingData& drawing) const;

private:
    void RestoreDefaults(lm2d::DrawingData& drawing);
    size_t FontBytes = 0;
};

}  // namespace cgm
