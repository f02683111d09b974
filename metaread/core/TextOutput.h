#pragma once
// Text output shared by both encodings: the horizontal alignment shift, the
// labels of TEXT and RESTRICTED TEXT with how the renderer lays them out,
// and the angle and skew of CHARACTER ORIENTATION.

#include "core/AttributeState.h"
#include "dg/Geometry.h"
#include "du/Symbol.h"
#include "lm2d/DrawingData.h"
#include "lm2d/DrawingSheetData.h"

#include <cstddef>
#include <string>

namespace cgm {

// What a label's horizontal alignment asks: how far it moves against its
// direction. Parsers keep one of these in their HorizontalAlignment field.
enum AlignmentShift : int { kNoShift = 0, kHalfWidth = 1, kWholeWidth = 2 };

// TEXT PATH values.
enum TextPathValue : int { kPathRight = 0, kPathLeft = 1, kPathUp = 2, kPathDown = 3 };

// The shift for a TEXT ALIGNMENT horizontal value (0 normal, 1 left,
// 2 centre, 3 right); any other value keeps `current`.
int AlignmentShiftFor(int horizontal, int current);

// The path a TEXT PATH value selects; any other value keeps `current`.
int TextPathFor(int value, int current);

// A font is TrueType when its name ends in "ttf" (lower case only).
bool IsTrueTypeFont(const du::Symbol& font);

// Moves p against the text direction by the whole or half width of a text of
// n characters; a shift that is not finite leaves p alone.
void ShiftForAlignment(const lm2d::DrawingData& drawing, int alignment, size_t n, dg::DPoint2D& p);

// Adds the label of text s at p with the drawing's current text members,
// its position moved by the alignment shift, and records how it is laid
// out: p itself, the alignment, spacing, expansion factor and `path`. The
// whole text is one label whatever the path; the renderer places the
// characters. A TrueType label (when `trueTypeRule` and the font is
// TrueType) is added at the height the host wants for it, CharacterHeight
// put back after. Returns false when the position is not finite or there is
// no sheet: nothing added.
bool AddText(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const std::string& s, dg::DPoint2D p, int path,
             int alignment, const TextAttributes& text, bool trueTypeRule);

// RESTRICTED TEXT: the label of s sized so that its characters fill the box
// width x height (basic restricted text keeps the current size: the layout
// only shrinks it into the box), then CharacterHeight and
// InverseCharacterExpansion put back: the box is that label's alone. A box that gives no usable
// height-to-width ratio keeps the expansion in force. The box and the
// restricted text type are recorded with the layout.
bool AddRestrictedText(lm2d::DrawingSheetData* sheet, lm2d::DrawingData& drawing, const std::string& s, dg::DPoint2D p,
                       float width, float height, int path, int alignment, const TextAttributes& text);

// An expansion (height over width) that describes a drawable text. Zero,
// infinite or undefined ratios come from empty texts or zero extents and
// would otherwise spoil every later label.
bool UsableExpansion(float inverse);

// CHARACTER ORIENTATION with the up vector (upX, upY) and the base vector
// (baseX, baseY): TextAngle from the base in [0, 2 pi); TextSkew (degrees)
// the lean of the up vector from the base's perpendicular toward the base,
// from lengths in single precision and a cosine in double; a lean the other
// way or none, and an up vector along the base, give 0.
float TextAngleOf(float baseX, float baseY);
float TextSkewOf(float upX, float upY, float baseX, float baseY);

}  // namespace cgm
