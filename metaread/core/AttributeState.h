// The attribute state both readers share. A reader decodes an element's
// bytes or tokens and hands the values to this object, which keeps them and
// sets what they mean in the drawing data: the fill style from the interior
// style and hatch index, pen widths and colours, the marker settings, the
// colour table with its size and selection mode, the font list, and what a
// picture starts with.
//
// A new attribute: a field in PictureAttributes (or a member of the drawing
// data's state, which DrawingAttributes carries), so that every picture
// starts from its default; a setter that puts it into the drawing data; and
// in each reader one dispatch key that decodes the value and calls the setter.
#pragma once

#include "core/LineStyles.h"
#include "core/Markers.h"
#include "core/PenDefaults.h"
#include "core/PictureControls.h"
#include "core/Vocabulary.h"
#include "dg/Geometry.h"
#include "lm2d/DrawingData.h"

#include <string>
#include <vector>

namespace cgm {

// Where the element being read stands. The defaults replacement sets what
// has a default as well as the current value; the picture body hands
// clipping, ends and corners to the drawing at once.
enum class Stage : int { MetafileDescriptor, MetafileDefaults, PictureDescriptor, PictureBody };

// The elements a METAFILE DEFAULTS REPLACEMENT is read for, in both
// encodings; the others in it are skipped.
bool IsDefaultsReplacementElement(int key);

// LINE WIDTH, EDGE WIDTH and MARKER SIZE SPECIFICATION MODE values.
enum class SpecificationMode : int { Absolute = 0, Scaled = 1, Fractional = 2, Millimetres = 3 };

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

// Everything an element can change that a picture starts with again: the
// attribute state's part of it. Each picture starts from the values the
// metafile descriptor and its defaults replacement left (Defaults).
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
    // VDC EXTENT as given; without one the VDC type's.
    bool HaveVdcExtent = false;
    double VdcExtent[4] = {0.0, 0.0, 0.0, 0.0};
    // MARKER SIZE SPECIFICATION MODE and the marker attributes.
    int MarkerSizeMode = 1;
    MarkerAttributes Marker;
    // The shift TEXT ALIGNMENT asks of labels (AlignmentShiftFor) and the
    // TEXT PATH (TextPathFor).
    int HorizontalAlignment = 0;
    int TextPath = 0;
    // Alignment, spacing, expansion and restricted text type as the labels'
    // layout reads them.
    TextAttributes Text;
    // Which pens a colour element set.
    PenDefaults PenColours;
    int ColourSelectionMode = 0;
};

// The attributes the drawing data holds (the setters write them there): the
// drawing state but for clipping, ends and corners (PictureControls' own),
// and the label members.
struct DrawingAttributes {
    lm2d::DrawState State;
    float TextAngle = 0.0f;
    float CharacterHeight = 1.0f;
    float InverseCharacterExpansion = 1.0f;
    float TextSkew = 0.0f;
    du::Symbol FontName;

    // What a metafile starts with: black pens of width 0, solid lines and
    // edges, a hollow interior, scaled widths, edges off, no font.
    static DrawingAttributes Initial();
    static DrawingAttributes Of(const lm2d::DrawingData& drawing);
    void ApplyTo(lm2d::DrawingData& drawing) const;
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
// PictureAttributes this class derives from and the drawing data's members;
// Defaults and DrawingDefaults are what every picture of the metafile starts
// with.
class AttributeState : public PictureAttributes {
public:
    // Taken when the metafile descriptor ends (TakePictureDefaults): the
    // standard defaults as the defaults replacement changed them.
    PictureAttributes Defaults;
    DrawingAttributes DrawingDefaults;
    // Set by the walk and by the readers around their defaults replacement.
    Stage Where = Stage::MetafileDescriptor;
    // The encoding's line style table (LINE TYPE and EDGE TYPE values).
    LineStyleTable Styles = LineStyleTable::Binary;
    // Indexed colours: ColourTableSize entries are in use (the table may hold
    // more). MAXIMUM COLOUR INDEX sizes it for the load; every picture starts
    // from the entries the metafile descriptor left.
    std::vector<dg::Color> ColourTable;
    int ColourTableSize = 256;
    // Kept for the whole load.
    std::vector<std::string> FontList;
    // Clipping, line and edge ends and corners, defined line types: their
    // defaults and the current picture's, and the patterns installed in this
    // load.
    PictureControls Controls;

    AttributeState();

    // The colour table of 256 entries (0 white, the others black) and
    // indexed colour selection.
    void ResetColours();
    // The start of a load: the installed line type patterns.
    void StartLoad();
    // The start of a metafile: the current values, the drawing's included,
    // to the standard's initial values.
    void StartMetafile(lm2d::DrawingData& drawing);
    // The end of the metafile descriptor: what it and its defaults
    // replacement left becomes what every picture starts with.
    void TakePictureDefaults(const lm2d::DrawingData& drawing);

    // BEGIN PICTURE: every attribute and control back to what the metafile
    // descriptor left (TakePictureDefaults), the drawing's members and the
    // colour table included; the encoding's line styles (Styles); the
    // picture's VDC extent; and the default colour for every pen not set.
    void StartPicture(lm2d::DrawingData& drawing, int vdcType);

    bool InDefaults() const { return Where == Stage::MetafileDefaults; }

    // Each element's meaning, for both readers: a reader decodes the values
    // and calls one of these. A value set in the defaults replacement is
    // current when the metafile descriptor ends, so it becomes the default.

    // ---- Picture descriptor -----------------------------------------------------
    // SCALING MODE: metric scaling by `factor` millimetres per VDC unit, or
    // abstract (scale 1).
    void SetScalingMode(bool metric, double factor);
    // The line or edge width mode (pen Line or Edge; LINEWIDTHMODE); outside
    // the body the drawing's width unit follows.
    void SetWidthMode(Pen pen, int mode, lm2d::DrawingData& drawing);
    // BACKGROUND COLOUR: a picture's own lasts until the next picture start.
    void SetBackground(const dg::Color& colour, lm2d::DrawingData& drawing);

    // ---- Widths, types, visibility ----------------------------------------------
    void SetLineWidth(float width, lm2d::DrawingData& drawing);
    void SetEdgeWidth(float width, lm2d::DrawingData& drawing);
    // LINE TYPE and EDGE TYPE through the encoding's table (LineStyleIndex).
    void SetLineType(int type, lm2d::DrawingData& drawing) const;
    void SetEdgeType(int type, lm2d::DrawingData& drawing) const;
    void SetEdgeVisibility(bool on, lm2d::DrawingData& drawing) const;

    // ---- Fill -----------------------------------------------------------------
    // INTERIOR STYLE and HATCH INDEX, with the fill style they give.
    void SetInteriorStyle(int style, lm2d::DrawingData& drawing);
    void SetHatchIndex(int index, lm2d::DrawingData& drawing);

    // ---- Text -----------------------------------------------------------------
    // CHARACTER HEIGHT, in scaled VDC (saturated to single precision).
    void SetCharacterHeight(double height, lm2d::DrawingData& drawing) const;
    // CHARACTER ORIENTATION: text angle from the base vector, skew from the
    // up vector's lean (TextAngleOf, TextSkewOf).
    void SetCharacterOrientation(float upX, float upY, float baseX, float baseY, lm2d::DrawingData& drawing) const;
    // CHARACTER EXPANSION FACTOR: the labels' width ratio and their layout.
    void SetCharacterExpansion(double factor, lm2d::DrawingData& drawing);
    // The width ratio alone; an expansion without a usable inverse keeps the last.
    static void SetInverseExpansion(float factor, lm2d::DrawingData& drawing);

    // ---- Markers --------------------------------------------------------------
    void SetMarkerSizeMode(int mode);
    // VDC EXTENT (unscaled): in the defaults replacement every picture's
    // extent until its own; in a picture also the extent markers are sized
    // from and clipping defaults to.
    void SetVdcExtent(const double extent[4]);

    // ---- Line types, clipping, ends and corners --------------------------------
    // LINE TYPE or EDGE TYPE -> line style index: negative (private) types as
    // the picture defines them, or dashed when it does not; the others by the
    // encoding's table (clear text: the value itself, solid for a value that
    // names a defined pattern's style).
    int LineStyleIndex(int type, LineStyleTable table) const;
    // The current clip, ends, corners and mitre limit to the drawing.
    void ApplyControls(lm2d::DrawingData& drawing) const { Controls.Apply(drawing, CoordinateScale); }
    // CLIP RECTANGLE (unscaled VDC), CLIP INDICATOR, LINE / EDGE CAP (codes
    // out of range unspecified), LINE / EDGE JOIN, MITRE LIMIT and LINE AND
    // EDGE TYPE DEFINITION; in a body the drawing follows at once.
    void SetClipRectangle(const double corners[4], lm2d::DrawingData& drawing);
    void SetClipIndicator(bool on, lm2d::DrawingData& drawing);
    void SetCaps(Pen pen, long capCode, long dashCapCode, lm2d::DrawingData& drawing);
    void SetJoin(Pen pen, long code, lm2d::DrawingData& drawing);
    void SetMitreLimit(double limit, lm2d::DrawingData& drawing);
    void DefineLineType(int type, float length, lm2d::LineStyle::LengthUnitType unit, const float* elements,
                        size_t count, lm2d::DrawingData& drawing);

    // ---- Colours --------------------------------------------------------------
    // LINE, EDGE, FILL, TEXT or MARKER COLOUR: the pen's colour (alpha 1).
    void SetPenColour(Pen pen, const dg::Color& colour, lm2d::DrawingData& drawing);
    // Colour-table entry `index`, or `outOfRange` for an index the table lacks.
    dg::Color IndexedColour(long long index, const dg::Color& outOfRange) const;
    void SetColourSelectionMode(int mode, lm2d::DrawingData& drawing);
    // MAXIMUM COLOUR INDEX: the table grows to index + 1 entries (index is a
    // valid index), at most `maxEntries`; it never shrinks.
    void SetMaximumColourIndex(long long index, long long maxEntries);
    // One COLOUR TABLE entry; false when `index` lies outside the table in
    // use. In a picture the entry holds until the next picture start.
    bool SetTableColour(long long index, const dg::Color& colour);
    // After a COLOUR TABLE: pens no colour element set follow the new entry 1.
    void ColourTableChanged(lm2d::DrawingData& drawing);

    // ---- Fonts ----------------------------------------------------------------
    // A FONTLIST name; false when the list is full (entries or bytes).
    bool AddFont(const std::string& name);
    // TEXT FONT INDEX: the 1-based font of the list; other indexes change nothing.
    void SetTextFontIndex(long long index, lm2d::DrawingData& drawing) const;

private:
    void UsePictureExtent(const double extent[4]);
    // The colour table entries a picture changed back to what the metafile
    // descriptor left: each entry's first change in the picture is noted
    // with the colour it replaced.
    void RestoreColourTable();
    void ControlsChanged(lm2d::DrawingData& drawing) const {
        if (Where == Stage::PictureBody) ApplyControls(drawing);
    }
    size_t FontBytes = 0;
    bool NoteTableChanges = false;
    std::vector<std::pair<uint32_t, dg::Color>> ReplacedEntries;
    std::vector<bool> EntryReplaced;
};

}  // namespace cgm
