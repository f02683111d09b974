// Stage 3: the primitives and attributes of one picture body. Past the
// drawing model's last sheet (CurrentSheetData gives null) nothing is drawn.

#include "text/CGMTextParser.h"

#include "core/CurveOutput.h"
#include "core/SheetOutput.h"
#include "core/TextOutput.h"
#include "dg/Geometry.h"
#include "raster/CellArray.h"
#include "raster/TileArray.h"

#include <cmath>
#include <initializer_list>

bool CGMTextParser::ReadPictureBody() {
    if (Stop) return true;
    // Before the first arc a hollow ellipse is drawn as a plain open outline.
    LastArcStyle = lm2d::ARC_OPEN;
    HaveExpansion = false;
    LastExpansion = 1.0f;
    LastText.clear();
    BuildColour = kBlack;
    // The picture's clip and line ends, its scale now known.
    Attributes.ApplyControls(*TargetDrawing);
    if (ElementCode != cgm::kEndPicture) {
        // The first pass sees "BEGPICBODY", which has nothing to handle.
        for (;;) {
            DispatchBodyElement();
            if (Stop) return true;
            SkipElement();
            ReadElementName();
            if (ElementCode == cgm::kEndPicture) break;
        }
    }
    DoEndSheet(CurrentSheet);
    State = cgm::WalkState::PictureEnded;
    return true;
}

void CGMTextParser::DispatchBodyElement() {
    switch (ElementCode) {
        case cgm::kBeginPicture:
        case cgm::kEndMetafile: MetInPictureBody(ElementCode); break;
        case cgm::kVdcIntegerPrecision: ReadVdcIntegerPrecision(); break;
        case cgm::kVdcRealPrecision: ReadVdcRealPrecision(); break;
        case cgm::kClipRectangle: ReadClipRectangle(); break;
        case cgm::kClipIndicator: ReadClipIndicator(); break;
        case cgm::kMitreLimit: ReadMitreLimit(); break;
        case cgm::kLineCap: ReadCaps(cgm::Pen::Line); break;
        case cgm::kLineJoin: ReadJoin(cgm::Pen::Line); break;
        case cgm::kEdgeCap: ReadCaps(cgm::Pen::Edge); break;
        case cgm::kEdgeJoin: ReadJoin(cgm::Pen::Edge); break;
        case cgm::kPolyline: ReadPolyline(); break;
        case cgm::kDisjointPolyline: ReadDisjointPolyline(); break;
        case cgm::kText: ReadText(); break;
        case cgm::kPolygon: ReadPolygon(); break;
        case cgm::kRectangle: ReadRectangle(); break;
        case cgm::kCircle: ReadCircle(); break;
        case cgm::kCircularArc3Point: ReadArc3Point(false); break;
        case cgm::kCircularArc3PointClose: ReadArc3Point(true); break;
        case cgm::kCircularArcCentre: ReadArcCentre(false); break;
        case cgm::kCircularArcCentreClose: ReadArcCentre(true); break;
        case cgm::kCircularArcCentreReversed: ReadArcCentre(false, true); break;
        case cgm::kEllipse: ReadEllipse(); break;
        case cgm::kEllipticalArc: ReadEllipticalArc(false); break;
        case cgm::kEllipticalArcClose: ReadEllipticalArc(true); break;
        case cgm::kLineType: ReadLineOrEdgeType(cgm::Pen::Line); break;
        case cgm::kLineWidth: ReadPenWidth(cgm::Pen::Line); break;
        case cgm::kLineColour: ReadPenColour(cgm::Pen::Line, kWhite); break;
        case cgm::kCharacterExpansionFactor: ReadCharacterExpansion(); break;
        case cgm::kCharacterSpacing: ReadCharacterSpacing(); break;
        case cgm::kTextColour: ReadPenColour(cgm::Pen::Text, kWhite); break;
        case cgm::kCharacterHeight: ReadCharacterHeight(); break;
        case cgm::kCharacterOrientation: ReadCharacterOrientation(); break;
        case cgm::kInteriorStyle: ReadInteriorStyle(); break;
        case cgm::kHatchIndex: ReadHatchIndex(); break;
        case cgm::kFillColour: ReadPenColour(cgm::Pen::Fill, kBlack); break;  // black, unlike the others
        case cgm::kEdgeType: ReadLineOrEdgeType(cgm::Pen::Edge); break;
        case cgm::kEdgeWidth: ReadPenWidth(cgm::Pen::Edge); break;
        case cgm::kEdgeColour: ReadPenColour(cgm::Pen::Edge, kWhite); break;
        case cgm::kEdgeVisibility: ReadEdgeVisibility(); break;
        case cgm::kPolymarker: ReadPolymarker(); break;
        case cgm::kMarkerType: ReadMarkerType(); break;
        case cgm::kMarkerSize: ReadMarkerSize(); break;
        case cgm::kMarkerColour: ReadPenColour(cgm::Pen::Marker, kWhite); break;
        case cgm::kColourTable: ReadColourTable(); break;
        case cgm::kRestrictedText: ReadRestrictedText(); break;
        case cgm::kPolybezier: ReadPolyBezier(); break;
        case cgm::kParabolicArc: ReadParabolicArc(); break;
        case cgm::kPolygonSet: ReadPolygonSet(); break;
        case cgm::kTextFontIndex: ReadTextFontIndex(); break;
        case cgm::kTextPath: ReadTextPath(); break;
        case cgm::kTextAlignment: ReadTextAlignment(); break;
        case cgm::kCellArray: ReadCellArray(); break;
        case cgm::kBeginFigure: BeginFigure(); break;
        case cgm::kEndFigure: EndFigure(); break;
        case cgm::kRestrictedTextType: ReadRestrictedTextType(); break;
        case cgm::kBeginApplicationStructure: ReadBeginStructure(); break;
        case cgm::kBeginApplicationStructureBody: Structures.BeginBody(); break;
        case cgm::kEndApplicationStructure: EndStructure(); break;
        case cgm::kApplicationStructureAttribute: ReadStructureAttribute(); break;
        default:  // everything else is skipped
            break;
    }
}

void CGMTextParser::ReadPointList() {
    Points.Clear();
    if (EndOfElement) return;
    for (;;) {
        dg::DPoint2D p;
        if (!ReadListPoint(p)) break;
        Points.Add(p);
        if (EndOfElement || Stop) break;
    }
}

bool CGMTextParser::ReadPoint(dg::DPoint2D& p) { return ReadVdcValue(p.x) && ReadVdcValue(p.y); }

bool CGMTextParser::ReadListPoint(dg::DPoint2D& p) {
    double x = 0.0, y = 0.0;
    if (ReadVdcStatus(x, true) == NotRead || ReadVdcStatus(y, true) == NotRead) return false;
    const double scale = Attributes.CoordinateScale;
    p.x = x * scale;
    p.y = y * scale;
    return true;
}

void CGMTextParser::ReadPointUntested(dg::DPoint2D& p) {
    ReadVdcValue(p.x);
    ReadVdcValue(p.y);
}

int CGMTextParser::ReadCloseType() {
    if (ReadKeyword(KeywordBuffer) && KeywordBuffer == "PIE") return lm2d::ARC_PIE;
    return lm2d::ARC_CHORD;
}

// The incremental forms share the keys of the absolute forms: their points
// are taken as absolute coordinates.

void CGMTextParser::ReadPolyline() {
    ReadPointList();
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Line);
    cgm::AddFinitePolyline(CurrentSheetData(), Points, false);
}

void CGMTextParser::ReadDisjointPolyline() {
    ReadPointList();
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Line);
    cgm::AddFinitePolyline(CurrentSheetData(), Points, true);
}

void CGMTextParser::ReadPolymarker() {
    ReadPointList();
    cgm::AddMarkers(PictureSheetData(), Points.Points.data(), Points.Points.size(), Attributes.Marker.Type,
                    Attributes.Marker.SizeInVdc());
}

void CGMTextParser::ReadPolygon() {
    ReadPointList();
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
    cgm::AddFinitePolygon(CurrentSheetData(), Points);
}

void CGMTextParser::ReadRectangle() {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ReadVdcValue(x1) || !ReadVdcValue(y1) || !ReadVdcValue(x2) || !ReadVdcValue(y2)) return;
    dg::DPoint2D corners[4] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
    cgm::AddFinitePolygon(CurrentSheetData(), 4, corners);
}

void CGMTextParser::ReadText() {
    double x = 0.0, y = 0.0;
    if (!ReadVdcValue(x) || !ReadVdcValue(y)) return;
    ReadKeyword(KeywordBuffer);  // final / not final: every string is drawn alone
    // A text whose flag ends the element repeats the previous string.
    ReadString(LastText);
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Text);
    if (!cgm::IsFinite(dg::DPoint2D(x, y))) return;  // nowhere to draw: no sheet
    // Always a plain label: the TrueType height rule is the binary reader's.
    cgm::AddText(PictureSheetData(), *TargetDrawing, LastText, dg::DPoint2D(x, y), Attributes.TextPath,
                 Attributes.HorizontalAlignment, Attributes.Text, false);
}

void CGMTextParser::ReadRestrictedText() {
    // The box is used as read; the position must be there, as for TEXT.
    double width = 0.0, height = 0.0, x = 0.0, y = 0.0;
    ReadVdcValue(width);
    ReadVdcValue(height);
    if (!ReadVdcValue(x) || !ReadVdcValue(y)) return;
    ReadKeyword(KeywordBuffer);  // final / not final
    ReadString(LastText);
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Text);
    if (!cgm::IsFinite(dg::DPoint2D(x, y))) return;  // nowhere to draw: no sheet
    cgm::AddRestrictedText(PictureSheetData(), *TargetDrawing, LastText, dg::DPoint2D(x, y), ToFloat(width),
                           ToFloat(height), Attributes.TextPath, Attributes.HorizontalAlignment, Attributes.Text);
}

void CGMTextParser::ReadTextFontIndex() {
    int i = 0;
    if (!ReadInteger(nullptr, i)) return;
    Attributes.SetTextFontIndex(i, *TargetDrawing);
}

void CGMTextParser::ReadTextPath() {
    if (!ReadKeyword(KeywordBuffer)) return;
    static const char* const kPaths[] = {"RIGHT", "LEFT", "UP", "DOWN"};
    for (int i = 0; i < 4; ++i)
        if (KeywordBuffer == kPaths[i]) Attributes.TextPath = cgm::TextPathFor(i, Attributes.TextPath);
}

// The horizontal part shifts the label; both parts and the continuous values
// go to its layout. A part that cannot be read or is not known keeps its value.
void CGMTextParser::ReadTextAlignment() {
    static const char* const kHorizontal[] = {"NORMHORIZ", "LEFT", "CTR", "RIGHT", "CONTHORIZ"};
    static const char* const kVertical[] = {"NORMVERT", "TOP", "CAP", "HALF", "BASE", "BOTTOM", "CONTVERT"};
    if (!ReadKeyword(KeywordBuffer)) return;
    int horizontal = -1, vertical = -1;
    for (int i = 0; i < 5; ++i)
        if (KeywordBuffer == kHorizontal[i]) horizontal = i;
    Attributes.HorizontalAlignment = cgm::AlignmentShiftFor(horizontal, Attributes.HorizontalAlignment);
    if (ReadKeyword(KeywordBuffer))
        for (int i = 0; i < 7; ++i)
            if (KeywordBuffer == kVertical[i]) vertical = i;
    double continuousHorizontal = NAN, continuousVertical = NAN;
    if (ReadReal(nullptr, continuousHorizontal)) ReadReal(nullptr, continuousVertical);
    Attributes.Text.SetAlignment(horizontal, vertical, continuousHorizontal, continuousVertical);
}

void CGMTextParser::ReadRestrictedTextType() {
    int type = 0;
    if (ReadInteger(nullptr, type)) Attributes.Text.SetRestrictedType(type);
}

void CGMTextParser::ReadPolyBezier() {
    int continuity = 0;
    if (!ReadInteger(nullptr, continuity)) return;
    ReadPointList();
    if (cgm::BezierSegmentCount(continuity, Points.GetSize()) == 0) return;  // no sheet for nothing
    cgm::AddPolyBezier(CurrentSheetData(), *TargetDrawing, Points.Points.data(), Points.GetSize(), continuity);
}

// Vertices as point and edge-out flag; a vertex whose point or flag cannot
// be read ends the list.
void CGMTextParser::ReadPolygonSet() {
    static const char* const kFlags[] = {"INVIS", "VIS", "CLOSEINVIS", "CLOSEVIS"};
    Points.Clear();
    PolygonSetFlags.clear();
    while (!EndOfElement && !Stop) {
        dg::DPoint2D p;
        if (!ReadListPoint(p) || !ReadKeyword(KeywordBuffer)) break;
        int flag = -1;
        for (int i = 0; i < 4; ++i)
            if (KeywordBuffer == kFlags[i]) flag = i;
        if (flag < 0) break;
        Points.Add(p);
        PolygonSetFlags.push_back(flag);
    }
    AddPolygonSet(Points.Points.data(), PolygonSetFlags.data(), PolygonSetFlags.size());
}

void CGMTextParser::ReadCircle() {
    dg::DPoint2D centre;
    if (!ReadPoint(centre)) return;
    double r = 0.0;
    ReadReal(RealRange, r);  // used even when out of range
    r = static_cast<double>(ToFloat(r)) * Attributes.CoordinateScale;
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircle(dg::DCircle2D(centre, r));
}

// Coordinates of the arcs below are used whether or not they could be read
// or lie in the VDC range; one that could not be read is 0. Points are single
// precision values times the single-precision scale, so always finite (a real
// beyond the doubles, such as 1e999, does not read and counts as 0); the
// centre arc's vectors and radius are not rounded and can overflow with the
// scale, which leaves that arc out.

void CGMTextParser::ReadArc3Point(bool closed) {
    dg::DPoint2D start, middle, end;
    ReadPointUntested(start);
    ReadPointUntested(middle);
    ReadPointUntested(end);
    int style = closed ? ReadCloseType() : lm2d::ARC_OPEN;
    LastArcStyle = style;
    dg::DCircularArc2D arc(start, middle, end);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircularArc(arc, lm2d::ArcStyle(style));
}

void CGMTextParser::ReadArcCentre(bool closed, bool reversed) {
    dg::DPoint2D centre;
    ReadPointUntested(centre);
    // Vectors and radius: range checked and scaled, real values not rounded.
    double v[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (double& d : v) {
        if (ReadVdcStatus(d, false) == NotRead) break;
        d *= Attributes.CoordinateScale;
    }
    int style = closed ? ReadCloseType() : lm2d::ARC_OPEN;
    LastArcStyle = style;
    if (!cgm::IsFinite(dg::DVec2(v[0], v[1])) || !cgm::IsFinite(dg::DVec2(v[2], v[3])) || !std::isfinite(v[4])) return;
    const dg::DCircularArc2D arc = cgm::CentreArc(centre, v[4], dg::DVec2(v[0], v[1]), dg::DVec2(v[2], v[3]), reversed);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddCircularArc(arc, lm2d::ArcStyle(style));
}

void CGMTextParser::ReadEllipse() {
    dg::DPoint2D o, p1, p2;
    ReadPointUntested(o);
    ReadPointUntested(p1);
    ReadPointUntested(p2);
    cgm::AddEllipse(CurrentSheetData(), *TargetDrawing, dg::DEllipse2D(o, p1 - o, p2 - o), LastArcStyle);
}

void CGMTextParser::ReadEllipticalArc(bool closed) {
    dg::DPoint2D o, p1, p2, s, e;
    for (dg::DPoint2D* p : {&o, &p1, &p2, &s, &e}) ReadPointUntested(*p);
    dg::DEllipse2D ellipse(o, p1 - o, p2 - o);
    double start = ellipse.CalculateAngle(dg::DVec2(s.x, s.y));
    double end = ellipse.CalculateAngle(dg::DVec2(e.x, e.y));
    int style = closed ? ReadCloseType() : lm2d::ARC_OPEN;
    LastArcStyle = style;
    dg::DEllipticalArc2D arc(ellipse, start, end);
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData()) sheet->AddEllipticalArc(arc, lm2d::ArcStyle(style), false);
}

// The tangent intersection, the start and the end point; a point that
// cannot be read draws nothing.
void CGMTextParser::ReadParabolicArc() {
    dg::DPoint2D tangent, start, end;
    if (!ReadListPoint(tangent) || !ReadListPoint(start) || !ReadListPoint(end)) return;
    cgm::AddParabolicArc(CurrentSheetData(), *TargetDrawing, tangent, start, end);
}

void CGMTextParser::ReadCharacterOrientation() {
    double v[4];
    for (double& d : v)
        if (ReadVdcStatus(d, true) != Accepted) return;
    Attributes.SetCharacterOrientation(ToFloat(v[0]), ToFloat(v[1]), ToFloat(v[2]), ToFloat(v[3]), *TargetDrawing);
}

void CGMTextParser::ReadCharacterExpansion() {
    double v = 0.0;
    if (ReadReal(RealRange, v)) {
        LastExpansion = ToFloat(v);
        HaveExpansion = true;
        Attributes.SetCharacterExpansion(v, *TargetDrawing);
    } else if (HaveExpansion) {
        // An unreadable value: the width ratio of the last value read.
        cgm::AttributeState::SetInverseExpansion(LastExpansion, *TargetDrawing);
    }
}

// The spacing is kept as the expansion value an unreadable CHAREXPAN falls back to.
void CGMTextParser::ReadCharacterSpacing() {
    double v = 0.0;
    if (ReadReal(RealRange, v)) {
        LastExpansion = ToFloat(v);
        HaveExpansion = true;
        Attributes.Text.SetSpacing(v);
    }
}

void CGMTextParser::ReadCharacterHeight() {
    // A height outside the VDC range is used all the same.
    double h = 0.0;
    if (ReadVdcStatus(h, true) != NotRead)
        Attributes.SetCharacterHeight(h * Attributes.CoordinateScale, *TargetDrawing);
}

// CELLARRAY: the corners, nx, ny, the local colour precision (the values are
// written as numbers, so it plays no part) and the colour list, row by row;
// the bitmap and its placement are the binary reader's. A short list leaves
// the rest of the cells at colour value 0, as the binary list's missing
// bytes do; above 2^20 cells the list must be complete.
void CGMTextParser::ReadCellArray() {
    dg::DPoint2D p, q, r;
    if (!ReadListPoint(p) || !ReadListPoint(q) || !ReadListPoint(r)) return;
    int nx = 0, ny = 0, precision = 0;
    if (!ReadInteger(nullptr, nx) || !ReadInteger(nullptr, ny)) return;
    ReadInteger(nullptr, precision);
    raster::CellArrayLayout layout;
    layout.Columns = nx;
    layout.Rows = ny;
    if (!raster::PlaceCellArray(p, q, r, layout)) return;
    if (nx <= 0 || ny <= 0) return;
    const long long cells = layout.Columns * layout.Rows;
    if (cells > cgm::limits::kMaxRasterCells) return;

    raster::RasterColours colours = raster::MakeRasterColours(16, 16, 8, 8, Attributes.ColourSelectionMode,
                                                              &Attributes.ColourTable);
    auto cellColour = [&colours](int value, const dg::Color& direct) {
        return colours.Indexed() ? colours.Lookup(static_cast<uint32_t>(value), dg::Color::WHITE)
                                 : raster::ToBgr(direct);
    };
    // Every cell takes at least one token: the list is bounded by the element.
    Cells.clear();
    while (static_cast<long long>(Cells.size()) < cells && !EndOfElement && !Stop) {
        int index = 0;
        dg::Color direct(0.0f, 0.0f, 0.0f, 1.0f);
        if (colours.Indexed() ? !ReadInteger(nullptr, index) : ReadDirectColourCount(direct) == 0) break;
        Cells.push_back(cellColour(index, direct));
    }
    if (Cells.empty()) return;
    if (static_cast<long long>(Cells.size()) < cells && cells > cgm::limits::kShortListCells) return;
    if (CurrentSheetIndex() >= lm2d::DrawingData::kMaxSheets) return;
    if (!RasterCells.Take(cells, Reader ? Reader->Tell() : 0)) return;

    unsigned long size = 0;
    size_t stride = 0;
    unsigned char* block = raster::NewBitmapBlock(layout.Columns, layout.Rows, &size, &stride);
    if (!block) return;
    const raster::Bgr missing = cellColour(0, dg::Color(0.0f, 0.0f, 0.0f, 1.0f));
    for (long long row = 0, k = 0; row < layout.Rows; ++row) {
        for (long long column = 0; column < layout.Columns; ++column, ++k) {
            const raster::Bgr& c = k < static_cast<long long>(Cells.size()) ? Cells[static_cast<size_t>(k)] : missing;
            unsigned char* pixel = raster::CellPixel(block + 54, stride, layout, row, column);
            pixel[0] = c.B;
            pixel[1] = c.G;
            pixel[2] = c.R;
        }
    }
    // Plots write many small cell arrays: the buffer stays, unless one made it large.
    if (Cells.capacity() > (1u << 16)) std::vector<raster::Bgr>().swap(Cells);
    // The sheet is made only now: a cell array that draws nothing makes none.
    raster::AddCellBitmap(PictureSheetData(), p, q, block, size);
}
