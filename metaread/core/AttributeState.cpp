#include "core/AttributeState.h"

#include "core/ElementKeys.h"
#include "core/Limits.h"
#include "core/Numbers.h"
#include "core/TextOutput.h"

#include <cmath>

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

const dg::Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// What the defaults replacement is read for: the picture descriptor elements
// a picture starts with, the VDC precisions, the control elements and the
// line, marker, fill and edge attributes, and the font list some producers
// put there.
constexpr ElementKey kDefaultsReplacementKeys[] = {
    kFontList,
    kScalingMode,
    kColourSelectionMode,
    kLineWidthSpecificationMode,
    kMarkerSizeSpecificationMode,
    kEdgeWidthSpecificationMode,
    kVdcExtent,
    kBackgroundColour,
    kColourTable,
    kLineAndEdgeTypeDefinition,
    kVdcIntegerPrecision,
    kVdcRealPrecision,
    kClipRectangle,
    kClipIndicator,
    kMitreLimit,
    kLineCap,
    kLineJoin,
    kEdgeCap,
    kEdgeJoin,
    kLineType,
    kLineWidth,
    kLineColour,
    kMarkerType,
    kMarkerSize,
    kMarkerColour,
    kInteriorStyle,
    kHatchIndex,
    kEdgeType,
    kEdgeWidth,
    kEdgeColour,
    kEdgeVisibility,
};

}  // namespace

bool IsDefaultsReplacementElement(int key) {
    for (ElementKey k : kDefaultsReplacementKeys)
        if (static_cast<int>(k) == key) return true;
    return false;
}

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

AttributeState::AttributeState() { ResetColours(); }

void AttributeState::ResetColours() {
    ColourTableSize = 256;
    ColourTable.assign(256, kBlack);
    // Index 0 is the background colour (white until a file says otherwise),
    // index 1 the foreground.
    ColourTable[0] = dg::Color(1.0f, 1.0f, 1.0f, 1.0f);
    ColourSelectionMode = 0;
    NoteTableChanges = false;
    ReplacedEntries.clear();
    EntryReplaced.clear();
}

DrawingAttributes DrawingAttributes::Initial() {
    DrawingAttributes initial;
    initial.State.FillStyle = FillStyleCode(FillStyle::Hollow);
    return initial;
}

DrawingAttributes DrawingAttributes::Of(const lm2d::DrawingData& drawing) {
    DrawingAttributes a;
    a.State = drawing;
    a.TextAngle = drawing.TextAngle;
    a.CharacterHeight = drawing.CharacterHeight;
    a.InverseCharacterExpansion = drawing.InverseCharacterExpansion;
    a.TextSkew = drawing.TextSkew;
    a.FontName = drawing.FontName;
    return a;
}

// Clipping, ends and corners are left to the picture controls.
void DrawingAttributes::ApplyTo(lm2d::DrawingData& drawing) const {
    lm2d::DrawState state = State;
    state.Clip = drawing.Clip;
    std::copy(drawing.ClipRectangle, drawing.ClipRectangle + 4, state.ClipRectangle);
    state.LineCap = drawing.LineCap;
    state.LineDashCap = drawing.LineDashCap;
    state.LineJoin = drawing.LineJoin;
    state.EdgeCap = drawing.EdgeCap;
    state.EdgeDashCap = drawing.EdgeDashCap;
    state.EdgeJoin = drawing.EdgeJoin;
    state.MitreLimit = drawing.MitreLimit;
    static_cast<lm2d::DrawState&>(drawing) = state;
    drawing.TextAngle = TextAngle;
    drawing.CharacterHeight = CharacterHeight;
    drawing.InverseCharacterExpansion = InverseCharacterExpansion;
    drawing.TextSkew = TextSkew;
    drawing.FontName = FontName;
}

void TextAttributes::SetAlignment(int horizontal, int vertical, double continuousHorizontal,
                                  double continuousVertical) {
    if (horizontal >= 0 && horizontal <= lm2d::TextLayout::HContinuous) Horizontal = horizontal;
    if (vertical >= 0 && vertical <= lm2d::TextLayout::VContinuous) Vertical = vertical;
    if (std::isfinite(continuousHorizontal)) ContinuousHorizontal = static_cast<float>(continuousHorizontal);
    if (std::isfinite(continuousVertical)) ContinuousVertical = static_cast<float>(continuousVertical);
}

void TextAttributes::SetSpacing(double spacing) {
    if (std::isfinite(spacing)) Spacing = static_cast<float>(spacing);
}

void TextAttributes::SetExpansionFactor(double factor) {
    if (std::isfinite(factor) && factor != 0.0) ExpansionFactor = static_cast<float>(factor);
}

void TextAttributes::SetRestrictedType(int type) {
    if (type >= lm2d::TextLayout::Basic && type <= lm2d::TextLayout::Justified) RestrictedType = type;
}

void AttributeState::StartLoad() { Controls.Reset(); }

void AttributeState::StartMetafile(lm2d::DrawingData& drawing) {
    static_cast<PictureAttributes&>(*this) = PictureAttributes();
    Defaults = PictureAttributes();
    DrawingDefaults = DrawingAttributes::Initial();
    DrawingDefaults.ApplyTo(drawing);
    Controls.StartMetafile();
    // The table carries over to a further metafile as its metafile
    // descriptor left it.
    RestoreColourTable();
    NoteTableChanges = false;
}

void AttributeState::TakePictureDefaults(const lm2d::DrawingData& drawing) {
    Defaults = *this;
    DrawingDefaults = DrawingAttributes::Of(drawing);
    Controls.Defaults = Controls.Current;
    // From here on a change to the table holds for its picture only.
    ReplacedEntries.clear();
    EntryReplaced.assign(ColourTable.size(), false);
    NoteTableChanges = true;
}

void AttributeState::StartPicture(lm2d::DrawingData& drawing, int vdcType) {
    InstallLineStyles(drawing, Styles);
    const dg::Color background = Background;
    static_cast<PictureAttributes&>(*this) = Defaults;
    DrawingDefaults.ApplyTo(drawing);
    // The drawing has one background for all its sheets: it follows only a
    // change.
    if (background != Background) {
        drawing.Background = Background;
        drawing.HasBackground = true;
    }
    RestoreColourTable();
    Controls.StartPicture();
    // A picture without VDC EXTENT has that of the defaults, or the VDC type's.
    const double unit = vdcType == 1 ? 1.0 : 32767.0;
    double extent[4] = {0.0, 0.0, unit, unit};
    if (HaveVdcExtent)
        for (int i = 0; i < 4; ++i) extent[i] = VdcExtent[i];
    UsePictureExtent(extent);
    PenColours.Apply(drawing.Pens, ColourTable, ColourSelectionMode);
}

void AttributeState::RestoreColourTable() {
    for (auto it = ReplacedEntries.rbegin(); it != ReplacedEntries.rend(); ++it) {
        ColourTable[it->first] = it->second;
        EntryReplaced[it->first] = false;
    }
    ReplacedEntries.clear();
}

void AttributeState::SetScalingMode(bool metric, double factor) {
    CoordinateScale = metric ? SaturatedFloat(factor) : 1.0f;
    // Metric scaling by 1 is no scaling.
    ScaleMode = metric && CoordinateScale != 1.0f ? 1 : 0;
}

void AttributeState::SetWidthMode(Pen pen, int mode, lm2d::DrawingData& drawing) {
    const bool line = pen == Pen::Line;
    (line ? LineWidthMode : EdgeWidthMode) = mode;
    if (Where != Stage::PictureBody) (line ? drawing.LineWidthUnit : drawing.EdgeWidthUnit) = WidthUnitOf(mode);
}

void AttributeState::SetBackground(const dg::Color& colour, lm2d::DrawingData& drawing) {
    Background = colour;
    drawing.Background = colour;
    drawing.HasBackground = true;
}

void AttributeState::SetLineWidth(float width, lm2d::DrawingData& drawing) {
    LineWidth = width;
    drawing.Pens.SetPenIndexWidth(PenIndex(Pen::Line), width);
}

void AttributeState::SetEdgeWidth(float width, lm2d::DrawingData& drawing) {
    EdgeWidth = width;
    drawing.Pens.SetPenIndexWidth(PenIndex(Pen::Edge), width);
}

void AttributeState::SetLineType(int type, lm2d::DrawingData& drawing) const {
    drawing.LineType = LineStyleIndex(type, Styles);
}

void AttributeState::SetEdgeType(int type, lm2d::DrawingData& drawing) const {
    drawing.EdgeType = LineStyleIndex(type, Styles);
}

void AttributeState::SetEdgeVisibility(bool on, lm2d::DrawingData& drawing) const { drawing.EdgeVisible = on; }

void AttributeState::SetInteriorStyle(int style, lm2d::DrawingData& drawing) {
    InteriorStyle = style;
    drawing.FillStyle = FillStyleOf(InteriorStyle, HatchIndex);
}

void AttributeState::SetHatchIndex(int index, lm2d::DrawingData& drawing) {
    HatchIndex = index;
    if (IsHatched(InteriorStyle)) drawing.FillStyle = FillStyleOf(InteriorStyle, HatchIndex);
}

void AttributeState::SetCharacterHeight(double height, lm2d::DrawingData& drawing) const {
    drawing.CharacterHeight = SaturatedFloat(height);
}

void AttributeState::SetCharacterOrientation(float upX, float upY, float baseX, float baseY,
                                             lm2d::DrawingData& drawing) const {
    drawing.TextAngle = TextAngleOf(baseX, baseY);
    drawing.TextSkew = TextSkewOf(upX, upY, baseX, baseY);
}

void AttributeState::SetCharacterExpansion(double factor, lm2d::DrawingData& drawing) {
    // A factor beyond single precision (or no number) describes no text.
    if (!FitsFloat(factor)) return;
    SetInverseExpansion(static_cast<float>(factor), drawing);
    Text.SetExpansionFactor(factor);
}

void AttributeState::SetInverseExpansion(float factor, lm2d::DrawingData& drawing) {
    const float inverse = 1.0f / factor;
    if (UsableExpansion(inverse)) drawing.InverseCharacterExpansion = inverse;
}

void AttributeState::SetClipRectangle(const double corners[4], lm2d::DrawingData& drawing) {
    PictureControls::Values& values = Controls.Current;
    for (int i = 0; i < 4; ++i) values.ClipRectangle[i] = corners[i];
    values.HaveClipRectangle = true;
    ControlsChanged(drawing);
}

void AttributeState::SetClipIndicator(bool on, lm2d::DrawingData& drawing) {
    Controls.Current.Clip = on;
    ControlsChanged(drawing);
}

void AttributeState::SetCaps(Pen pen, long capCode, long dashCapCode, lm2d::DrawingData& drawing) {
    PictureControls::Values& v = Controls.Current;
    if (pen == Pen::Line)
        PictureControls::SetCaps(v.LineCap, v.LineDashCap, capCode, dashCapCode);
    else
        PictureControls::SetCaps(v.EdgeCap, v.EdgeDashCap, capCode, dashCapCode);
    ControlsChanged(drawing);
}

void AttributeState::SetJoin(Pen pen, long code, lm2d::DrawingData& drawing) {
    PictureControls::Values& v = Controls.Current;
    PictureControls::SetJoin(pen == Pen::Line ? v.LineJoin : v.EdgeJoin, code);
    ControlsChanged(drawing);
}

void AttributeState::SetMitreLimit(double limit, lm2d::DrawingData& drawing) {
    PictureControls::SetMitreLimit(Controls.Current.MitreLimit, limit);
    ControlsChanged(drawing);
}

void AttributeState::DefineLineType(int type, float length, lm2d::LineStyle::LengthUnitType unit, const float* elements,
                                    size_t count, lm2d::DrawingData& drawing) {
    Controls.DefineLineType(Controls.Current, type, length, unit, elements, count, drawing.LineStyles);
}

void AttributeState::SetMarkerSizeMode(int mode) {
    MarkerSizeMode = mode;
    Marker.Scaled = mode != static_cast<int>(SpecificationMode::Absolute);
}

void AttributeState::SetVdcExtent(const double extent[4]) {
    for (int i = 0; i < 4; ++i) VdcExtent[i] = extent[i];
    HaveVdcExtent = true;
    if (!InDefaults()) UsePictureExtent(extent);
}

void AttributeState::UsePictureExtent(const double extent[4]) {
    const double s = CoordinateScale;
    Marker.SetExtent(extent[0] * s, extent[1] * s, extent[2] * s, extent[3] * s);
    // Clipping defaults to it, scaled when the picture body starts.
    Controls.SetVdcExtent(extent[0], extent[1], extent[2], extent[3]);
}

int AttributeState::LineStyleIndex(int type, LineStyleTable table) const {
    if (type < 0) return PictureControls::StyleOfNegativeType(Controls.Current, type);
    if (table == LineStyleTable::Binary) return BinaryLineStyleIndex(type);
    // A positive type never draws a pattern the file defined for a negative one.
    return Controls.IsDefinedStyle(type) ? 1 : type;
}

void AttributeState::SetPenColour(Pen pen, const dg::Color& colour, lm2d::DrawingData& drawing) {
    drawing.Pens.SetPenIndexColor(PenIndex(pen), dg::Color(colour.Red, colour.Green, colour.Blue, 1.0f));
    PenColours.PenSet(pen);
}

dg::Color AttributeState::IndexedColour(long long index, const dg::Color& outOfRange) const {
    if (index >= 0 && static_cast<unsigned long long>(index) < ColourTable.size())
        return ColourTable[static_cast<size_t>(index)];
    return outOfRange;
}

void AttributeState::SetColourSelectionMode(int mode, lm2d::DrawingData& drawing) {
    ColourSelectionMode = mode;
    PenColours.Apply(drawing.Pens, ColourTable, ColourSelectionMode);
}

void AttributeState::SetMaximumColourIndex(long long index, long long maxEntries) {
    long long entries = index + 1;
    if (entries > maxEntries) entries = maxEntries;
    if (entries <= ColourTableSize) return;
    if (static_cast<long long>(ColourTable.size()) < entries) ColourTable.resize(static_cast<size_t>(entries), kBlack);
    ColourTableSize = static_cast<int>(entries);
}

bool AttributeState::SetTableColour(long long index, const dg::Color& colour) {
    if (index < 0 || index >= ColourTableSize || static_cast<unsigned long long>(index) >= ColourTable.size())
        return false;
    const size_t i = static_cast<size_t>(index);
    // The first change of an entry in a picture notes what to put back; the
    // note is at most one per entry, whatever the file repeats.
    if (NoteTableChanges && i < EntryReplaced.size() && !EntryReplaced[i]) {
        EntryReplaced[i] = true;
        ReplacedEntries.emplace_back(static_cast<uint32_t>(i), ColourTable[i]);
    }
    ColourTable[i] = colour;
    return true;
}

void AttributeState::ColourTableChanged(lm2d::DrawingData& drawing) {
    PenColours.Apply(drawing.Pens, ColourTable, ColourSelectionMode);
}

bool AttributeState::AddFont(const std::string& name) {
    if (FontList.size() >= limits::kMaxFontListEntries || FontBytes + name.size() > limits::kMaxFontListBytes)
        return false;
    FontList.push_back(name);
    FontBytes += name.size();
    return true;
}

void AttributeState::SetTextFontIndex(long long index, lm2d::DrawingData& drawing) const {
    if (index >= 1 && static_cast<unsigned long long>(index) <= FontList.size())
        drawing.FontName = du::Symbol(FontList[static_cast<size_t>(index) - 1]);
}

}  // namespace cgm
