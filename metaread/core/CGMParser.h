#pragma once
// The abstract reader of one metafile. It owns the file reader, runs the walk
// over the metafile in four stages that the binary and clear-text readers
// supply, and holds the state both encodings share. It knows no encoding:
// GetParserHandle, which decides the encoding from the first bytes of a file
// and makes the reader for it, lives with the host glue (host/ParserFactory.cpp).

#include "core/AppStructures.h"
#include "core/AttributeState.h"
#include "core/ColourValueExtent.h"
#include "core/Export.h"
#include "core/Vocabulary.h"
#include "dg/Geometry.h"
#include "du/FileReader.h"
#include "du/Symbol.h"
#include "dp/LMTracer.h"
#include "lm2d/DrawingData.h"
#include "lm2d/PointList.h"

#include <memory>
#include <string>
#include <vector>

class PolygonSetFill;

class METAREAD_API CGMParser {
public:
    CGMParser();
    virtual ~CGMParser();
    CGMParser(const CGMParser&) = delete;
    CGMParser& operator=(const CGMParser&) = delete;

    // The stages of the walk, in call order.
    // Resets the encoding's own defaults; reads nothing.
    virtual void ReadBeginMetafile() = 0;
    // Reads up to the first BEGIN PICTURE; State 1 when it was reached.
    virtual void ReadMetafileDescriptor() = 0;
    // Reads one picture descriptor; State 2 at BEGIN PICTURE BODY, 4 at END METAFILE.
    virtual void ReadPictureDescriptor() = 0;
    // Reads one picture body; State 3 at END PICTURE. False ends the walk.
    virtual bool ReadPictureBody() = 0;
    // After END METAFILE: reads on to the next element; true when it is the
    // BEGIN METAFILE of a further metafile, which the walk then reads from
    // ReadBeginMetafile on (with ContinuedMetafile set). Anything else ends
    // the walk, as does the end of the data.
    virtual bool ReadNextMetafileStart() { return false; }

    // A new binary or clear-text parser for the file, or null when the file
    // cannot be opened or is neither. The caller owns the result. Defined in
    // host/ParserFactory.cpp.
    static CGMParser* GetParserHandle(const du::Symbol& fileName);

    // Reads the whole metafile into `drawing`; false only when the file
    // cannot be opened.
    bool Load(const char* fileName, lm2d::DrawingData* drawing);
    // The walk over the open file; the arguments have no effect.
    void ReadFile(int, long);

    lm2d::DrawingData* GetDrawingData() { return TargetDrawing; }
    unsigned int GetCurrentSheet() { return CurrentSheet; }
    void SetFitArc(bool fit, float tolerance) {
        FitArcs = fit;
        FitArcTolerance = tolerance;
    }
    // Adds *list as an open polyline to the current sheet (through arc
    // fitting when fitArcs) and consumes the list.
    void AddPolyline(bool fitArcs, lm2d::dvPoint2DList** list);

protected:
    // Bytes the file reader buffers.
    static constexpr int kReaderBufferSize = 8192;
    // Reads the first one or two bytes; true when they are the gzip magic.
    static bool ProbeGzip(du::FileReader& reader);
    // POLYGON SET vertex flags: the edge from the vertex to the next one is
    // invisible or visible; or the vertex closes its polygon with an
    // invisible or a visible closing edge.
    enum EdgeOutFlag : int { kInvisibleEdge = 0, kVisibleEdge = 1, kCloseInvisible = 2, kCloseVisible = 3 };
    // Draws a polygon set of n vertices with their edge-out flags: the closed
    // contours filled together (odd winding, so inner contours make holes),
    // the runs of visible edges as open polylines. Vertices after the last
    // closing flag are dropped, as is an unknown flag's edge.
    void AddPolygonSet(const dg::DPoint2D* points, const int* flags, size_t n);
    void AddPolygonSetToFigure(const dg::DPoint2D* points, const int* flags, size_t n);

    // The next byte of the file; at the end of the data 0, with *endOfData set.
    unsigned char GetNextUChar(bool* endOfData) {
        if (endOfData) *endOfData = false;
        if (CharPushedBack) {
            CharPushedBack = false;
            return LastChar;
        }
        unsigned char c;
        if (Reader && Reader->Read1Byte(&c)) {
            LastChar = c;
            return c;
        }
        LastChar = 0;
        if (endOfData) *endOfData = true;
        return 0;
    }
    char GetNextSChar(bool* endOfData) { return static_cast<char>(GetNextUChar(endOfData)); }
    // The byte last delivered is delivered once more.
    void BackupChar() { CharPushedBack = true; }
    // The next GetNextUChar delivers c (one byte of push-back).
    void BackupChar(unsigned char c) {
        LastChar = c;
        CharPushedBack = true;
    }
    // True when no byte is left; asks without reading past the end, so a
    // look for a further metafile leaves no trace of a failed read.
    bool AtEndOfData() { return !CharPushedBack && (!Reader || Reader->AtEnd()); }
    // These go to the reader directly and do not see a pushed-back byte.
    bool SkipBytes(unsigned int n) { return Reader && Reader->SkipBytes(n); }
    bool SkipInts(unsigned int n) { return Reader && Reader->SkipBytes(2ull * n); }
    bool SkipFloats(unsigned int n) { return Reader && Reader->SkipBytes(4ull * n); }
    bool Read(dg::FPoint3D& point);

    // Damage the walk meets, traced as one "Damage: ..." line each for the
    // host to count; the readers only say where the data ended.
    // The data ended in the middle of an element (a header, its parameters, a
    // string, a comment, a statement without its terminator). After END
    // METAFILE nothing is damage: what follows a metafile that is not another
    // one (padding, a comment, an end-of-file mark) is ignored.
    void DataEndsInsideElement();
    // BEGIN PICTURE or END METAFILE met inside a picture body: the picture had
    // no END PICTURE. The walk goes on in the body as before.
    void MetInPictureBody(int elementKey);

    // Sheet numbering: BEGIN PICTURE counts a new sheet, END PICTURE sets the
    // counter to the number of sheets that exist.
    void DoNewSheet(unsigned int& sheet);
    bool DoEndSheet(unsigned int& sheet);
    // Scratch coordinates with room for at least n doubles.
    double* GetVertexBuffer(int n);
    // Fills the polygon set gathered in PolygonSet, when it closes, into the
    // current sheet; `points` is the number of points the set was read with
    // (the vertex buffer is sized for them first, closed or not). True when
    // something was drawn.
    bool FillPolygonSet(long long points);
    // The face name under which the system lists an installed font file.
    bool FindFontNameFromRegistry(std::string fontFile, std::string& faceName);
    // The shared state to its defaults.
    void _Init();
    // The start of every metafile of a load: the walk state and what a
    // metafile declares afresh (the line type patterns, the colour value
    // extent), then the encoding's defaults, which reset every attribute.
    void StartMetafile();
    // The pictures of one metafile, up to END METAFILE or the end of the data.
    void ReadPictures();

    // The sheet primitives go to: index CurrentSheet - 1, made if missing.
    // Before the first picture (CurrentSheet 0) that is sheet 0. While a
    // closed figure is open, the figure's scratch sheet of pieces instead.
    lm2d::DrawingSheetData* CurrentSheetData();
    // The picture's sheet also inside a figure: for what does not bound a
    // figure (text, markers, raster images).
    lm2d::DrawingSheetData* PictureSheetData();
    // BEGIN FIGURE: the following pieces bound one area (a figure inside an
    // open figure adds its pieces to it). END FIGURE: the area goes to the
    // picture's sheet as one region, filled even-odd with the fill and edge
    // attributes then in force. A figure left open ends with its picture or
    // with the data.
    void BeginFigure();
    void EndFigure();
    unsigned int CurrentSheetIndex() const { return CurrentSheet ? CurrentSheet - 1 : 0; }

    // What a metafile says of itself (BEGIN METAFILE's name, METAFILE
    // DESCRIPTION, METAFILE VERSION): the first metafile's, texts cut at
    // their limit; a further metafile of the file changes none of them.
    void SetMetafileName(std::string name);
    void SetMetafileDescription(std::string text);
    void SetMetafileVersion(int version);
    // SCALING MODE: the attribute state's scale; in a picture descriptor a
    // metric scale also gives the picture's sheet its unit.
    void SetScalingMode(bool metric, double factor);

    // Application structures (core/AppStructures.h): the readers decode,
    // these place each structure among the picture's primitives.
    void BeginStructure(std::string id, std::string type);
    void EndStructure();
    void StructureAttribute(std::string name, const cgm::StructuredRecord& record);
    // At the end of a picture (or of the data): the sheet gets its objects.
    void FinishStructures();
    uint32_t SheetPrimitiveCount() const;

    std::unique_ptr<du::FileReader> Reader;
    unsigned char LastChar = 0;
    bool CharPushedBack = false;
    std::unique_ptr<double[]> VertexBuffer;
    int VertexBufferSize = 0;
    std::unique_ptr<PolygonSetFill> PolygonSet;
    // The pieces of the open closed figure; null outside a figure.
    std::unique_ptr<lm2d::DrawingSheetData> FigurePieces;
    // What is left of the load's budget of sampled arc points in figures.
    long long FigureArcPoints = 0;
    cgm::WalkState State = cgm::WalkState::Start;
    bool Stop = false;
    // Damage bookkeeping of the current metafile: a BEGIN PICTURE whose body
    // has not begun, END METAFILE met (in its place or inside a body), the
    // end of the data met inside an element.
    bool AwaitingBody = false;
    bool MetafileEndMet = false;
    bool EndedInsideElement = false;
    dp::LMTracer DamageTrace{"modules", "CGM parser"};
    // Set while the walk reads a metafile that follows another in the same
    // file: its BEGIN METAFILE is already read, and what belongs to the whole
    // load (the raster budget, the clear-text keyword table) is kept.
    bool ContinuedMetafile = false;
    bool FitArcs = false;
    float FitArcTolerance = 0.0f;
    lm2d::DrawingData* TargetDrawing = nullptr;
    unsigned int CurrentSheet = 0;
    // The attributes both encodings share (core/AttributeState.h).
    cgm::AttributeState Attributes;
    // The open picture's application structures.
    cgm::AppStructures Structures;
    // The declared colour value extent, kept for the whole load.
    cgm::ColourValueExtent ColourExtent;
};
