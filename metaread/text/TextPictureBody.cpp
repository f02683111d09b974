// Stage 3: the primitives and attributes of one picture body. Past the
// drawing model's last sheet (CurrentSheetData gives null) nothing is drawn.

#include "text/CGMTextParser.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
const dg::Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const dg::Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);

}  // namespace

bool CGMTextParser::ReadPictureBody() {
    if (Stop) return true;
    // Before the first arc a hollow ellipse is drawn as a plain open outline.
    LastArcStyle = lm2d::ARC_OPEN;
    HaveExpansion = false;
    LastExpansion = 1.0f;
    LastText.clear();
    BuildColour = kBlack;
    if (ElementCode != 5) {
        // The first pass sees "BEGPICBODY", which has nothing to handle.
        for (;;) {
            HandleBodyElement();
            if (Stop) return true;
            SkipElement();
            ReadElementName();
            if (ElementCode == 5) break;
        }
    }
    DoEndSheet(CurrentSheet);
    State = cgm::WalkState::PictureEnded;
    return true;
}

void CGMTextParser::HandleBodyElement() {
    lm2d::DrawingData& drawing = *TargetDrawing;
    switch (ElementCode) {
        case 385:  // VDCINTEGERPREC
            if (ReadInteger(IntegerRange, VdcIntegerRange[0])) ReadInteger(IntegerRange, VdcIntegerRange[1]);
            break;
        case 386:  // VDCREALPREC
            if (ReadReal(nullptr, VdcRealRange[0]) && ReadReal(nullptr, VdcRealRange[1])) {
                int digits = 0;
                ReadInteger(nullptr, digits);
            }
            break;
        case 513:  // LINE: never arc-fitted
            ReadPointList();
            drawing.CurrentPen = 0;
            if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddPolyline(Points, false);
            break;
        case 514:  // DISJTLINE
            ReadPointList();
            drawing.CurrentPen = 0;
            if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddPolyline(Points, true);
            break;
        case 519:  // POLYGON
            ReadPointList();
            drawing.CurrentPen = 2;
            if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddPolygon(Points);
            break;
        case 516:
            ReadText();
            break;
        case 523: {  // RECT
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (!ReadVdcValue(x1) || !ReadVdcValue(y1) || !ReadVdcValue(x2) || !ReadVdcValue(y2)) break;
            const dg::DPoint2D corners[4] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
            drawing.CurrentPen = 2;
            if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddPolygon(4, corners);
            break;
        }
        case 524:
            ReadCircle();
            break;
        case 525:
        case 526:
            ReadArc3Point(ElementCode == 526);
            break;
        case 527:
        case 528:
            ReadArcCentre(ElementCode == 528);
            break;
        case 529:
            ReadEllipse();
            break;
        case 530:
        case 531:
            ReadEllipticalArc(ElementCode == 531);
            break;
        case 642: {  // LINETYPE
            int v = 0;
            if (ReadInteger(nullptr, v)) drawing.LineType = v;
            break;
        }
        case 643:  // LINEWIDTH
            ReadWidthParameter(LineWidthMode, LineWidth);
            drawing.Pens.SetPenIndexWidth(0, LineWidth);
            break;
        case 644: {  // LINECOLR
            dg::Color colour;
            if (ReadColourParameter(BuildColour, kWhite, colour)) drawing.Pens.SetPenIndexColor(0, colour);
            break;
        }
        case 652: {  // CHAREXPAN
            double v = 0.0;
            if (ReadReal(RealRange, v)) {
                LastExpansion = ToFloat(v);
                HaveExpansion = true;
            }
            // A zero expansion has no inverse; the previous one stays.
            if (HaveExpansion && LastExpansion != 0.0f) drawing.InverseCharacterExpansion = 1.0f / LastExpansion;
            break;
        }
        case 653: {  // CHARSPACE
            double v = 0.0;
            if (ReadReal(RealRange, v)) {
                LastExpansion = ToFloat(v);
                HaveExpansion = true;
            }
            break;
        }
        case 654: {  // TEXTCOLR
            dg::Color colour;
            if (ReadColourParameter(BuildColour, kWhite, colour)) drawing.Pens.SetPenIndexColor(3, colour);
            break;
        }
        case 655: {  // CHARHEIGHT: a height outside the VDC range is used all the same
            double h = 0.0;
            if (ReadVdcStatus(h, true) != NotRead) drawing.CharacterHeight = ToFloat(h * CoordinateScale);
            break;
        }
        case 656:
            ReadCharacterOrientation();
            break;
        case 662:  // INTSTYLE
            if (ReadKeyword(KeywordBuffer)) {
                InteriorStyle = InteriorStyleFromKeyword(KeywordBuffer);
                drawing.FillStyle = FillStyleFor(InteriorStyle);
            }
            break;
        case 663: {  // FILLCOLR
            dg::Color colour;
            if (ReadColourParameter(BuildColour, kBlack, colour)) drawing.Pens.SetPenIndexColor(2, colour);
            break;
        }
        case 667: {  // EDGETYPE
            int v = 0;
            if (ReadInteger(nullptr, v)) drawing.EdgeType = v;
            break;
        }
        case 668:  // EDGEWIDTH
            ReadWidthParameter(EdgeWidthMode, EdgeWidth);
            drawing.Pens.SetPenIndexWidth(1, EdgeWidth);
            break;
        case 669: {  // EDGECOLR
            dg::Color colour;
            if (ReadColourParameter(BuildColour, kWhite, colour)) drawing.Pens.SetPenIndexColor(1, colour);
            break;
        }
        case 670:  // EDGEVIS
            if (ReadKeyword(KeywordBuffer)) drawing.EdgeVisible = KeywordBuffer == "ON";
            break;
        default:  // everything else, TEXTFONTINDEX included, is skipped
            break;
    }
}

void CGMTextParser::ReadPointList() {
    Points.Clear();
    if (EndOfElement) return;
    for (;;) {
        dg::DPoint2D p;
        if (!ReadPoint(p)) break;
        Points.Add(p);
        if (EndOfElement || Stop) break;
    }
}

bool CGMTextParser::ReadPoint(dg::DPoint2D& p) { return ReadVdcValue(p.x) && ReadVdcValue(p.y); }

int CGMTextParser::ReadCloseType() {
    if (ReadKeyword(KeywordBuffer) && KeywordBuffer == "PIE") return lm2d::ARC_PIE;
    return lm2d::ARC_CHORD;
}

void CGMTextParser::ReadText() {
    double x = 0.0, y = 0.0;
    if (!ReadVdcValue(x) || !ReadVdcValue(y)) return;
    ReadKeyword(KeywordBuffer);  // final / not final: every string is drawn alone
    // A text whose flag ends the element repeats the previous string.
    ReadString(LastText);
    lm2d::DrawingData& drawing = *TargetDrawing;
    drawing.CurrentPen = 3;
    drawing.SetLabel(LastText);
    drawing.LabelPosition = dg::DPoint2D(x, y);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddLabel();
}

void CGMTextParser::ReadCircle() {
    dg::DPoint2D centre;
    if (!ReadPoint(centre)) return;
    double r = 0.0;
    ReadReal(RealRange, r);  // used even when out of range
    r = static_cast<double>(ToFloat(r)) * CoordinateScale;
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircle(dg::DCircle2D(centre, r));
}

// Coordinates of the arcs below are used whether or not they could be read;
// one that could not be read is 0.

void CGMTextParser::ReadArc3Point(bool closed) {
    dg::DPoint2D start, middle, end;
    ReadPoint(start) && ReadPoint(middle) && ReadPoint(end);
    int style = closed ? ReadCloseType() : lm2d::ARC_OPEN;
    LastArcStyle = style;
    dg::DCircularArc2D arc(start, middle, end);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircularArc(arc, lm2d::ArcStyle(style));
}

void CGMTextParser::ReadArcCentre(bool closed) {
    dg::DPoint2D centre;
    ReadPoint(centre);
    // Vectors and radius: range checked and scaled, real values not rounded.
    double v[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (double& d : v) {
        if (ReadVdcStatus(d, false) == NotRead) break;
        d *= CoordinateScale;
    }
    int style = closed ? ReadCloseType() : lm2d::ARC_OPEN;
    LastArcStyle = style;
    dg::DCircularArc2D arc(centre, v[4], dg::Angle(dg::DVec2(v[0], v[1])), dg::Angle(dg::DVec2(v[2], v[3])));
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircularArc(arc, lm2d::ArcStyle(style));
}

void CGMTextParser::ReadEllipse() {
    dg::DPoint2D o, p1, p2;
    ReadPoint(o) && ReadPoint(p1) && ReadPoint(p2);
    dg::DEllipticalArc2D arc(o, p1 - o, p2 - o, 0.0, kTwoPi);
    lm2d::DrawingSheetData* sheet = CurrentSheetData();
    if (!sheet) return;
    if (TargetDrawing->FillStyle == 1)
        sheet->AddEllipticalArc(arc, lm2d::ArcStyle(LastArcStyle), false);
    else
        sheet->AddEllipticalArc(arc, lm2d::ARC_PIE, true);
}

void CGMTextParser::ReadEllipticalArc(bool closed) {
    dg::DPoint2D o, p1, p2, s, e;
    ReadPoint(o) && ReadPoint(p1) && ReadPoint(p2) && ReadPoint(s) && ReadPoint(e);
    dg::DEllipse2D ellipse(o, p1 - o, p2 - o);
    double start = ellipse.CalculateAngle(dg::DVec2(s.x, s.y));
    double end = ellipse.CalculateAngle(dg::DVec2(e.x, e.y));
    int style = closed ? ReadCloseType() : lm2d::ARC_OPEN;
    LastArcStyle = style;
    dg::DEllipticalArc2D arc(ellipse, start, end);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddEllipticalArc(arc, lm2d::ArcStyle(style), false);
}

void CGMTextParser::ReadCharacterOrientation() {
    double v[4];
    for (double& d : v)
        if (ReadVdcStatus(d, true) != Accepted) return;
    // Only the base vector sets the text angle; the up vector is not used.
    double angle = std::atan2(v[3], v[2]);
    if (angle < 0.0) angle += kTwoPi;
    TargetDrawing->TextAngle = ToFloat(angle);
}
