#pragma once
// Reader of the clear-text encoding. Elements are keywords followed by
// parameter tokens and ended by ";" or "/". The lexical layer turns each
// keyword into its element key (cgm::ElementKey, the same key the binary
// reader computes) and tokens into typed values; every stage is a switch on
// the key that calls one Read<Element> function per element. An element that
// occurs in several stages (the defaults block, the picture descriptor, the
// body) has one function, called from each of them. A new body element is a
// case in DispatchBodyElement and a Read<Element> method declared below.
//
// The operations live in one file per topic:
//   TextKeywords.cpp        keyword table and its hashed lookup
//   TextTokenizer.cpp       element names, tokens, strings and keywords
//   TextValues.cpp          integers, reals, colours and VDC values
//   TextSharedElements.cpp  elements of more than one stage, and the colour and width parameters
//   TextMetafile.cpp        stage 0 and 1: initial state, metafile descriptor and defaults block
//   TextPicture.cpp         stage 2: picture descriptor, picture start, colour table
//   TextPictureBody.cpp     stage 3: dispatch and handlers of the picture body
//   TextControls.cpp        clipping, line and edge ends and corners, line type definitions
//   TextStructures.cpp      application structures and their attributes

#include "core/CGMParser.h"
#include "core/ElementKeys.h"
#include "core/Numbers.h"
#include "core/Vocabulary.h"
#include "raster/RasterBudget.h"
#include "raster/RasterColours.h"

#include <cstdint>
#include <string>
#include <vector>

class CGMTextParser : public CGMParser {
public:
    CGMTextParser();
    ~CGMTextParser() override;

    void ReadBeginMetafile() override;
    void ReadMetafileDescriptor() override;
    void ReadPictureDescriptor() override;
    bool ReadPictureBody() override;
    bool ReadNextMetafileStart() override;

    // ---- Lexical layer ------------------------------------------------------
    // Reads the next element keyword into ElementName / ElementCode.
    void ReadElementName();
    // 0 when a token was read into `out` (possibly empty: ''), -1 when the
    // element has no further parameter or the input ended.
    int ReadToken(std::string& out);
    // Drops the rest of the current element.
    void SkipElement();
    bool ReadString(std::string& out);
    bool ReadKeyword(std::string& out);

    // ---- Value readers ------------------------------------------------------
    // range: [min, max] or null. A value outside the range is stored but the
    // read fails; a read that finds no token leaves `value` alone.
    bool ReadInteger(const int* range, int& value);
    bool ReadReal(const double* range, double& value);
    // Components whose token cannot be read keep their value.
    void ReadDirectColour(dg::Color& colour);
    bool ReadVdcValue(double& value);

    // ---- Stage 1 and 2 helpers ----------------------------------------------
    // The block from BEGMFDEFAULTS to ENDMFDEFAULTS (or the first BEGPIC).
    void ReadMetafileDefaults();

    // ---- Lexical state ------------------------------------------------------
    // Key of the current element (a cgm::ElementKey; 0 for an unknown keyword).
    int16_t ElementCode = 0;
    std::string ElementName;
    bool EndOfElement = false;
    std::vector<std::string> KeywordNames;
    std::vector<int32_t> KeywordCodes;

    // ---- Descriptor state ---------------------------------------------------
    // The shared attributes and their metafile defaults are in Attributes
    // (core/AttributeState.h); what only this encoding has is here.
    int VdcType = 0;  // 0 integer, 1 real
    int IntegerRange[2] = {-32768, 32767};
    double RealRange[2] = {-32768.0, 32767.0};
    // The ranges VDC values are checked against; the defaults block's come
    // back at every BEGPIC.
    struct VdcRanges {
        int Integer[2] = {-32768, 32767};
        double Real[2] = {-32768.0, 32767.0};
    };
    VdcRanges VdcRange;
    VdcRanges DefaultVdcRange;

protected:
    inline static const dg::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
    inline static const dg::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

    // Outcome of a value read: no value, a value outside the range (stored
    // all the same), or an accepted value.
    enum ReadStatus { NotRead, Rejected, Accepted };
    ReadStatus ReadIntegerStatus(const int* range, int& value);
    ReadStatus ReadRealStatus(const double* range, double& value);
    // One VDC value by VdcType, range checked, not scaled; reals rounded to
    // single precision when `roundReal`.
    ReadStatus ReadVdcStatus(double& value, bool roundReal);
    // ReadDirectColour; the number of components read.
    int ReadDirectColourCount(dg::Color& colour);

    // Single precision, saturating instead of overflowing.
    static float ToFloat(double v) { return cgm::SaturatedFloat(v); }

    // Next input byte, or -1 at the end of the input (end of data or 0xFF).
    int NextChar() {
        bool end = false;
        unsigned char c = GetNextUChar(&end);
        return (end || c == 0xFF) ? -1 : c;
    }
    // Drops a comment whose opening "%" has been read.
    void SkipComment();
    // Reads a quoted string whose opening quote has been read.
    void ReadQuoted(std::string& out, int quote);

    // ---- Parameter forms (TextSharedElements.cpp) ---------------------------
    // A colour index, or a direct colour built in BuildColour, into `result`
    // (alpha 1); false when nothing could be read.
    bool ReadColourParameter(const dg::Color& outOfRange, dg::Color& result);
    // A width by its mode; `width` changes only when a value was read.
    void ReadWidthParameter(int mode, float& width);
    // Min, max and digits of a real precision into `range`; true when all three were read.
    bool ReadRealPrecision(double* range);
    // A width-mode keyword: 0..3, or -1 when not one of them.
    int ReadWidthModeKeyword();
    // Interior style for an "INTSTYLE" keyword.
    static cgm::InteriorStyle InteriorStyleFromKeyword(const std::string& keyword);

    // ---- Elements of more than one stage (TextSharedElements.cpp) -----------
    // What they mean, and whether they set the defaults too, is the
    // attribute state's; these decode.
    void ReadScaleMode();                   // SCALEMODE
    void ReadColourSelectionMode();         // COLRMODE
    void ReadWidthMode(cgm::Pen pen);       // LINEWIDTHMODE (Line), EDGEWIDTHMODE (Edge)
    void ReadVdcExtent();                   // VDCEXT
    void ReadMarkerSizeMode();              // MARKERSIZEMODE
    void ReadMarkerType();                  // MARKERTYPE
    void ReadMarkerSize();                  // MARKERSIZE: by the marker size mode
    void ReadVdcIntegerPrecision();         // VDCINTEGERPREC
    void ReadVdcRealPrecision();            // VDCREALPREC
    void ReadLineOrEdgeType(cgm::Pen pen);  // LINETYPE (Line), EDGETYPE (Edge)
    // LINEWIDTH / EDGEWIDTH: the width by its mode.
    void ReadPenWidth(cgm::Pen pen);
    // LINECOLR, EDGECOLR, TEXTCOLR, FILLCOLR: the pen's colour.
    void ReadPenColour(cgm::Pen pen, const dg::Color& outOfRange);
    void ReadInteriorStyle();     // INTSTYLE
    void ReadHatchIndex();        // HATCHINDEX
    void ReadEdgeVisibility();    // EDGEVIS
    void ReadBackgroundColour();  // BACKCOLR
    // The picture descriptor elements, also met in the defaults block; false
    // for any other element.
    bool DispatchDescriptorElement();

    // ---- Clipping, ends and corners, line types (TextControls.cpp) ---------
    void ReadClipRectangle();       // CLIPRECT
    void ReadClipIndicator();       // CLIP
    void ReadCaps(cgm::Pen pen);    // LINECAP (Line), EDGECAP (Edge)
    void ReadJoin(cgm::Pen pen);    // LINEJOIN (Line), EDGEJOIN (Edge)
    void ReadMitreLimit();          // MITRELIMIT
    void ReadLineTypeDefinition();  // LINEEDGETYPEDEF

    // ---- Descriptors (TextMetafile.cpp, TextPicture.cpp) --------------------
    void ReadMaximumColourIndex();  // MAXCOLRINDEX: the colour table grows
    void ReadFontList();            // FONTLIST: appended to the font list
    void StartPicture();            // BEGPIC
    void ReadColourTable();         // COLRTABLE
    void ReadColourValueExtent();   // COLRVALUEEXT

    // ---- Picture body (TextPictureBody.cpp) ---------------------------------
    // Calls the handler of the current element; elements without one are skipped.
    void DispatchBodyElement();
    // Reads the points of the current element into Points.
    void ReadPointList();
    bool ReadPoint(dg::DPoint2D& p);
    // A point of a point list: coordinates outside the VDC range are taken
    // as written (the range bounds the picture, not the list); false when a
    // coordinate is no number.
    bool ReadListPoint(dg::DPoint2D& p);
    // Both coordinates, the second read even when the first is out of range
    // (used all the same, as is a value outside the range).
    void ReadPointUntested(dg::DPoint2D& p);
    // Close type of a closed arc: PIE, or CHORD for any other keyword.
    int ReadCloseType();
    void ReadPolyline();                                     // LINE, INCRLINE: never arc-fitted
    void ReadDisjointPolyline();                             // DISJTLINE, INCRDISJTLINE
    void ReadPolymarker();                                   // MARKER, INCRMARKER
    void ReadPolygon();                                      // POLYGON, INCRPOLYGON
    void ReadText();                                         // TEXT
    void ReadRectangle();                                    // RECT
    void ReadCircle();                                       // CIRCLE
    void ReadArc3Point(bool closed);                         // ARC3PT, ARC3PTCLOSE
    void ReadArcCentre(bool closed, bool reversed = false);  // ARCCTR, ARCCTRCLOSE, ARCCTRREV
    void ReadEllipse();                                      // ELLIPSE
    void ReadEllipticalArc(bool closed);                     // ELLIPARC, ELLIPARCCLOSE
    void ReadCharacterExpansion();                           // CHAREXPAN
    void ReadCharacterSpacing();                             // CHARSPACE
    void ReadCharacterHeight();                              // CHARHEIGHT
    void ReadCharacterOrientation();                         // CHARORI
    void ReadRestrictedText();                               // RESTRTEXT
    void ReadPolyBezier();                                   // POLYBEZIER
    void ReadParabolicArc();                                 // PARABARC
    void ReadPolygonSet();                                   // POLYGONSET, INCRPOLYGONSET
    void ReadTextFontIndex();                                // TEXTFONTINDEX
    void ReadTextPath();                                     // TEXTPATH
    void ReadTextAlignment();                                // TEXTALIGN
    void ReadCellArray();                                    // CELLARRAY
    void ReadRestrictedTextType();                           // RESTRTEXTTYPE
    void ReadBeginStructure();                               // BEGAPS
    void ReadStructureAttribute();                           // APSATTR

    // Reused buffers: no allocation per element once they have grown.
    std::string Token;
    std::string KeywordBuffer;
    lm2d::dvPoint2DList Points;
    std::vector<int> PolygonSetFlags;
    std::vector<raster::Bgr> Cells;
    // Cells the cell arrays of this load have allocated (the binary reader's budget).
    raster::RasterBudget RasterCells;

    // Kept for one picture body.
    int LastArcStyle = 1;
    bool HaveExpansion = false;
    float LastExpansion = 1.0f;
    std::string LastText;
    // The direct colour being built; a component that cannot be read keeps
    // its value from the previous colour of the body.
    dg::Color BuildColour{0, 0, 0, 1};
};
