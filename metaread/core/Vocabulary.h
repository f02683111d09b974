// Names for the small numeric codes the readers pass around: the walk's
// stage, the drawing model's pens and fill styles, and the CGM codes for
// interior style, horizontal text alignment and real forms.
#pragma once

namespace cgm {

// Where the walk over a metafile stands (CGMParser::State).
enum class WalkState : int {
    Start = 0,              // before the first BEGIN PICTURE
    PictureDescriptor = 1,  // at a BEGIN PICTURE: a picture descriptor is read next
    PictureBody = 2,        // at BEGIN PICTURE BODY: a picture body is read next
    PictureEnded = 3,       // after END PICTURE
    MetafileEnded = 4,      // END METAFILE, or the walk ended
};

// The drawing model's pens (lm2d::DrawingData::Pens, CurrentPen).
enum class Pen : int { Line = 0, Edge = 1, Fill = 2, Text = 3, Marker = 4 };
constexpr int PenIndex(Pen pen) { return static_cast<int>(pen); }

// The drawing model's fill style codes (lm2d::DrawingData::FillStyle).
enum class FillStyle : int {
    Solid = 0,
    Hollow = 1,
    HatchPositiveSlope = 2,
    HatchNegativeSlope = 3,
    HatchHorizontal = 4,
    HatchVertical = 5,
    HatchCross = 6,
    HatchDiagonalCross = 7,
};
constexpr int FillStyleCode(FillStyle style) { return static_cast<int>(style); }

// CGM INTERIOR STYLE values.
enum class InteriorStyle : int { Hollow = 0, Solid = 1, Pattern = 2, Hatch = 3, Empty = 4 };

// The drawing's fill style for an interior style and hatch index, in both
// encodings: solid; hatched (pattern and hatch alike, by the hatch index;
// indexes other than 1 to 6 hatch horizontally); or hollow (hollow, empty and
// unknown styles). Defined in FillStyle.cpp.
int FillStyleOf(int interiorStyle, int hatchIndex);
bool IsHatched(int interiorStyle);

// CGM TEXT ALIGNMENT horizontal values.
enum class HorizontalAlignment : int { Normal = 0, Left = 1, Centre = 2, Right = 3, Continuous = 4 };

// CGM real precision forms.
enum class RealForm : int { Floating = 0, Fixed = 1 };

}  // namespace cgm
