#pragma once
// Reader of the binary encoding. Every element is a command header followed
// by parameter data; the element layer reads one element's parameter data
// into ParamBuffer and sets the cursor Params over it, and the value readers
// take integers, reals, colours, points and strings out of it according to
// the precisions in force. Handlers are dispatched on cgm::ElementKey names.
//
// The handlers live in one file per topic:
//   BinRaster.cpp          cell arrays, tile arrays and the raster budget (drawn by raster/)
//   BinElementReader.cpp   element header, parameters, value readers
//   BinPointRun.cpp        runs of points decoded in bulk (the fast path of point lists)
//   BinMetafile.cpp        stage 0 and 1: defaults, metafile descriptor and defaults replacement
//   BinPicture.cpp         stage 2: picture descriptor, picture start defaults, colour table
//   BinPictureBody.cpp     stage 3: the dispatch table and the control elements
//   BinSharedElements.cpp  elements that read the same in several stages
//   BinLines.cpp           polylines, markers, polygons, rectangles, polygon sets
//   BinCurves.cpp          circles, arcs, ellipses, Bezier curves and B-splines
//   BinText.cpp            text and text attributes
//   BinAttributes.cpp      line, marker, fill and edge attributes
//   BinStructures.cpp      application structures and their attributes

#include "core/ParamCursor.h"
#include "core/CGMParser.h"
#include "core/ElementKeys.h"
#include "core/Limits.h"
#include "core/Vocabulary.h"
#include "dp/LMTracer.h"
#include "raster/RasterBudget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RasterState;

class CGMBinParser : public CGMParser {
public:
    CGMBinParser();
    ~CGMBinParser() override;

    void ReadBeginMetafile() override;
    void ReadMetafileDescriptor() override;
    void ReadPictureDescriptor() override;
    bool ReadPictureBody() override;
    bool ReadNextMetafileStart() override;

    // ---- Element layer ----------------------------------------------------
    // 0, or -1 at the end of the file (Stop set, header fields unchanged).
    int ReadElementHeader();
    // Reads the current element's parameter data and its pad byte; the cursor
    // is then at the first parameter byte.
    void ReadElementParams();

    // Makes `size` bytes at `data` the current element's parameter data,
    // the cursor at its start.
    void SetParams(const unsigned char* data, size_t size);

    // Value readers. They consume bytes at the cursor and never read outside
    // the element's parameter data: a byte wanted past the end reads as zero
    // (and consumes nothing, and Params.RanShort() tells), so a value cut by
    // the end of the data is completed with zero bytes.
    int32_t ReadInt(int bits, bool isSigned = true);
    double ReadReal(int bits, int form);
    void ReadDirectColour(int bits, dg::Color& out);
    void ReadString(std::string& out);
    double ReadVdc();
    // A VDC value without the coordinate scale (directions, B-spline points).
    double ReadUnscaledVdc();
    void ReadPoint(dg::DPoint2D& out);
    // n points as n calls of ReadPoint read them, whole points decoded in bulk.
    void ReadPoints(dg::DPoint2D* out, size_t n);
    // Points up to the end of the element's data, the last one possibly cut short.
    size_t PointsRemaining() const;
    void ReadColour(dg::Color& out);
    static double IntPower(double base, int n) { return cgm::ParamCursor::IntPower(base, n); }

    // Parameter bytes not yet consumed.
    int Remaining() const { return static_cast<int>(Params.Remaining()); }
    // Bytes one VDC value takes with the precisions in force.
    int VdcBytes() const { return cgm::VdcValueBytes(VdcType, VdcIntegerPrecision, VdcRealPrecision); }

    // ---- Stage 1 ------------------------------------------------------------
    void ReadMetafileDefaults();

    // ---- Element layer state ---------------------------------------------
    int16_t ElementClass = 0;
    int16_t ElementId = 0;
    cgm::ElementKey ElementKey = cgm::kNoOp;
    // The length field of the element header (31: the long form follows);
    // once the parameters are read, their byte count.
    int ParamLength = 0;
    std::unique_ptr<unsigned char[]> ParamBuffer;
    int ParamCapacity = 0;
    // Over the current element's parameter data.
    cgm::ParamCursor Params;

    // ---- Precision state (defaults set by ReadBeginMetafile) ----------------
    int IntegerPrecision = 16;
    int RealForm = static_cast<int>(cgm::RealForm::Fixed);
    int RealPrecision = 32;
    int IndexPrecision = 16;
    int ColourPrecision = 8;
    int ColourIndexPrecision = 8;
    int VdcType = 0;
    int VdcIntegerPrecision = 16;
    int VdcRealForm = static_cast<int>(cgm::RealForm::Fixed);
    int VdcRealPrecision = 32;
    // The VDC precisions every picture starts with: what the metafile
    // descriptor (its defaults replacement) left.
    struct VdcPrecisions {
        int Integer = 16;
        int RealForm = static_cast<int>(cgm::RealForm::Fixed);
        int Real = 32;
    } PictureVdcPrecisions;

protected:
    // Drops the rest of the current element's parameter data.
    void SkipRemaining() { Params.SkipToEnd(); }

    void StartPicture();
    void LoadColourTable();
    // Elements that read the same wherever they stand (BinSharedElements.cpp).
    // A real precision (form, then the two field widths): false, and the
    // precision kept, unless the widths add up to 32 or 64.
    bool ReadRealPrecision(int& form, int& precision);
    void ReadVdcIntegerPrecision();
    void ReadVdcRealPrecision();
    void ReadVdcExtent();
    void ReadColourValueExtent();
    void ReadBackgroundColour();
    void ReadFontList();
    void ReadScalingMode();
    void ReadColourSelectionMode();
    // The line or edge width mode (clear text: LINEWIDTHMODE, EDGEWIDTHMODE).
    void ReadWidthMode(cgm::Pen pen);
    void ReadMarkerSizeMode();
    // The picture descriptor elements, also met in the defaults replacement;
    // false for any other element.
    bool DispatchDescriptorElement();
    // A width read as its mode says: 1 scaled (a plain real), 0 absolute
    // (a VDC); false for the other modes, which keep `width` as it is.
    bool ReadWidthByMode(int mode, float& width);
    // Hands the current picture-body element to its handler.
    void DispatchBodyElement();

    // ---- Picture body handlers ----------------------------------------------
    // Lines, polygons and polygon sets.
    void ReadPolyline();
    void ReadDisjointPolyline();
    void ReadPolymarker();
    void ReadPolygon();
    void ReadPolygonSet();
    void ReadRectangle();
    // Points up to the end of the element's data, in a new list the caller owns.
    lm2d::dvPoint2DList* ReadPointList();
    void ReadPolylineInPlace(bool disjoint);
    // Scratch points of POLYMARKER, kept between elements.
    std::vector<dg::DPoint2D> MarkerPoints;
    int PointBytes() const;

    // Circles, arcs, ellipses and curves.
    void ReadCircle();
    void ReadArc3Point(bool close);
    // ARC CENTRE, ARC CENTRE CLOSE, and ARC CENTRE REVERSED (swept clockwise).
    void ReadArcCentre(bool close, bool reversed = false);
    void ReadEllipse();
    void ReadEllipticalArc(bool close);
    void ReadPolyBezier();
    void ReadParabolicArc();
    void ReadBSpline(bool rational);
    // Arc style of the last arc element of the current picture body; 0 before
    // the first.
    int LastArcStyle = 0;

    // Text and text attributes.
    void ReadText();
    void ReadRestrictedText();
    void ReadTextFontIndex();
    void ReadCharacterExpansion();
    void ReadCharacterSpacing();
    void ReadTextColour();
    void ReadCharacterHeight();
    void ReadCharacterOrientation();
    void ReadTextPath();
    void ReadTextAlignment();
    void ReadRestrictedTextType();

    // Line, marker, fill and edge attributes.
    void ReadLineType();
    void ReadLineWidth();
    void ReadLineColour();
    void ReadMarkerType();
    void ReadMarkerSize();
    void ReadMarkerColour();
    void ReadInteriorStyle();
    void ReadFillColour();
    void ReadHatchIndex();
    void ReadEdgeType();
    void ReadEdgeWidth();
    void ReadEdgeColour();
    void ReadEdgeVisibility();
    // A colour (index or direct, by the selection mode) for the pen.
    void ReadPenColour(cgm::Pen pen);

    // Clipping, line and edge ends and corners, line type definitions
    // (BinControls.cpp).
    void ReadClipRectangle();
    void ReadClipIndicator();
    // LINE CAP / LINE JOIN (pen Line), EDGE CAP / EDGE JOIN (pen Edge).
    void ReadCaps(cgm::Pen pen);
    void ReadJoin(cgm::Pen pen);
    void ReadMitreLimit();
    void ReadLineTypeDefinition();

    // Application structures (BinStructures.cpp).
    void ReadBeginStructure();
    void ReadStructureAttribute();
    // The members of a structured data record held in data[0, size).
    void DecodeRecord(const unsigned char* data, size_t size, cgm::StructuredRecord& record);

    // Raster elements.
    void ReadCellArray();
    void BeginTileArray();
    void EndTileArray();
    void ReadTile();
    void ReadBitonalTile();
    // The open tile array and the method parameters of the tile being
    // decoded (raster/RasterState.h).
    std::unique_ptr<RasterState> Raster;
    // Cells the raster elements of this load have allocated.
    raster::RasterBudget RasterCells;
    // Counts `cells` against the load's raster budget; false (traced) when
    // they do not fit and the element is to be skipped.
    bool TakeRasterCells(long long cells);

    dp::LMTracer Trace{"modules", "CGM parser"};
};
