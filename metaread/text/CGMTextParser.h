#pragma once
// Reader of the clear-text encoding. Elements are keywords followed by
// parameter tokens and ended by ";" or "/". The lexical layer turns keywords
// into element codes (class * 128 + id) and tokens into typed values; the
// stages dispatch on the code.
//
// The operations live in one file per topic:
//   TextKeywords.cpp      keyword table and its hashed lookup
//   TextTokenizer.cpp     element names, tokens, strings and keywords
//   TextValues.cpp        integers, reals, colours and VDC values
//   TextMetafile.cpp      stage 0 and 1: initial state, metafile descriptor and defaults
//   TextPicture.cpp       stage 2: picture descriptor, picture start, colour table
//   TextPictureBody.cpp   stage 3: primitives and attributes of a picture body

#include "core/CGMParser.h"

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
    void ReadMetafileDefaults();
    void ApplyMetafileDefaults();

    // Largest colour table that MAXCOLRINDEX can ask for.
    static constexpr int kMaxColourTableSize = 65536;
    // Longest token kept; further characters of the token are dropped.
    static constexpr size_t kMaxTokenLength = 1u << 20;

    // ---- Lexical state ------------------------------------------------------
    int16_t ElementCode = 0;
    std::string ElementName;
    bool EndOfElement = false;
    std::vector<std::string> KeywordNames;
    std::vector<int32_t> KeywordCodes;

    // ---- Descriptor state (current and metafile-default values) ------------
    int VdcType = 0;
    int IntegerRange[2] = {-32768, 32767};
    double RealRange[2] = {-32768.0, 32767.0};
    int VdcIntegerRange[2] = {-32768, 32767};
    int DefaultVdcIntegerRange[2] = {-32768, 32767};
    double VdcRealRange[2] = {-32768.0, 32767.0};
    double DefaultVdcRealRange[2] = {-32768.0, 32767.0};
    int LineWidthMode = 1, DefaultLineWidthMode = 1;
    int EdgeWidthMode = 1, DefaultEdgeWidthMode = 1;
    int ScaleMode = 0, DefaultScaleMode = 0;
    float CoordinateScale = 1.0f, DefaultCoordinateScale = 1.0f;
    float LineWidth = 1.0f, DefaultLineWidth = 1.0f;
    float EdgeWidth = 1.0f, DefaultEdgeWidth = 1.0f;
    int InteriorStyle = 0, DefaultInteriorStyle = 0;
    dg::Color BackgroundColour{1, 1, 1, 1};
    dg::Color DefaultBackgroundColour{1, 1, 1, 1};

protected:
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
    static float ToFloat(double v) {
        if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
        if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
        return static_cast<float>(v);
    }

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

    // Shared by descriptor and body: a colour index, or a direct colour built
    // in `build`, into `result` (alpha 1); false when nothing could be read.
    bool ReadColourParameter(dg::Color& build, const dg::Color& outOfRange, dg::Color& result);
    // A width by its mode; `width` changes only when a value was read.
    void ReadWidthParameter(int mode, float& width);
    // "SCALEMODE": sets the current (and with `defaults` the default) mode and scale.
    void ReadScaleMode(bool defaults);
    // A width-mode keyword: 0..3, or -1 when not one of them.
    int ReadWidthModeKeyword();
    // COLRMODE: INDEXED or DIRECT; any other keyword changes nothing.
    void ReadColourModeKeyword();
    void ReadVdcExtent();
    // Interior style for an "INTSTYLE" keyword, and the drawing's fill style
    // for an interior style.
    static int InteriorStyleFromKeyword(const std::string& keyword);
    static int FillStyleFor(int interiorStyle);
    void StartPicture();
    void ReadColourTable();

    // Picture-body handlers.
    void HandleBodyElement();
    // Reads the points of the current element into Points.
    void ReadPointList();
    bool ReadPoint(dg::DPoint2D& p);
    int ReadCloseType();
    void ReadText();
    void ReadCircle();
    void ReadArc3Point(bool closed);
    void ReadArcCentre(bool closed);
    void ReadEllipse();
    void ReadEllipticalArc(bool closed);
    void ReadCharacterOrientation();

    // Reused buffers: no allocation per element once they have grown.
    std::string Token;
    std::string KeywordBuffer;
    lm2d::dvPoint2DList Points;

    // Kept for one picture body.
    int LastArcStyle = 1;
    bool HaveExpansion = false;
    float LastExpansion = 1.0f;
    std::string LastText;
    dg::Color BuildColour{0, 0, 0, 1};
};
