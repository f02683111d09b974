#include "binary/CGMBinParser.h"

#include "raster/RasterState.h"

#include <cstring>

CGMBinParser::CGMBinParser() = default;
CGMBinParser::~CGMBinParser() = default;

int CGMBinParser::ReadElementHeader() {
    bool end1 = false, end2 = false;
    unsigned char b1 = GetNextUChar(&end1);
    unsigned char b2 = GetNextUChar(&end2);
    if (end1 || end2) Stop = true;
    if (end2 && !end1) DataEndsInsideElement();  // one byte of a header
    if (Stop) return -1;
    ElementClass = static_cast<int16_t>(b1 >> 4);
    ElementId = static_cast<int16_t>(((b1 & 0x0F) << 3) | (b2 >> 5));
    ElementKey = static_cast<cgm::ElementKey>(
        cgm::MakeElementKey(static_cast<uint32_t>(ElementClass), static_cast<uint32_t>(ElementId)));
    ParamLength = b2 & 0x1F;
    return 0;
}

void CGMBinParser::ReadElementParams() {
    int n = ParamLength;
    int total = 0;  // bytes of parameter data read so far
    // Ends the element: the cursor covers what was read, and the length field
    // holds its byte count, which a call after a header lost to the end of
    // the data reads again (a long form's 31 would trace a partition).
    auto done = [this, &total]() {
        Params = cgm::ParamCursor(ParamBuffer.get(), static_cast<size_t>(total));
        ParamLength = total;
    };
    if (n == 0) {
        if (ElementClass != 0) Trace("Error in param read!\n");
        done();
        return;
    }
    bool end = false;
    if (n == 31) {
        bool more = true;
        while (more) {
            unsigned char h1 = GetNextUChar(&end);
            if (end) Stop = true;
            unsigned char h2 = GetNextUChar(&end);
            if (end) Stop = true;
            if (Stop) {
                done();
                Trace("Unexpected EOF while reading partitioned parameter data!\n");
                DataEndsInsideElement();
                return;
            }
            more = (h1 & 0x80) != 0;
            int length = ((h1 & 0x7F) << 8) + h2;
            int used = total;
            // Grows geometrically (many partitions must not cost quadratic
            // copying) and only by what the file really delivered plus one
            // partition, so its size stays bounded by the file's own length.
            if (used + length > ParamCapacity) {
                long long want = static_cast<long long>(used) + length;
                long long doubled = 2LL * ParamCapacity;
                int capacity = static_cast<int>(want > doubled || doubled > 0x7FFFFFFF ? want : doubled);
                std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<size_t>(capacity)]);
                if (used) std::memcpy(grown.get(), ParamBuffer.get(), static_cast<size_t>(used));
                ParamBuffer = std::move(grown);
                ParamCapacity = capacity;
            }
            if (CharPushedBack && length > 0) {
                ParamBuffer[used++] = GetNextUChar(nullptr);
                --length;
            }
            size_t got = length > 0 && Reader ? Reader->ReadBytes(ParamBuffer.get() + used, static_cast<size_t>(length))
                                              : 0;
            total = used + static_cast<int>(got);
            if (static_cast<int>(got) < length) {
                Stop = true;
                done();
                Trace("Unexpected EOF while reading partitioned parameter data!\n");
                DataEndsInsideElement();
                return;
            }
            if (total > cgm::limits::kMaxElementBytes) {  // give up on the element
                Stop = true;
                done();
                return;
            }
        }
    } else {
        if (n > ParamCapacity) {
            ParamBuffer.reset(new unsigned char[static_cast<size_t>(n)]);
            ParamCapacity = n;
        }
        int used = 0;
        if (CharPushedBack) ParamBuffer[used++] = GetNextUChar(nullptr);
        size_t got = Reader ? Reader->ReadBytes(ParamBuffer.get() + used, static_cast<size_t>(n - used)) : 0;
        if (static_cast<int>(got) < n - used) {
            Stop = true;
            total = used + static_cast<int>(got);
            done();
            Trace("Unexpected EOF while reading parameter data!\n");
            DataEndsInsideElement();
            return;
        }
        total = n;
    }
    if (total & 1) {
        GetNextUChar(&end);
        if (end) Stop = true;
    }
    done();
}

void CGMBinParser::SetParams(const unsigned char* data, size_t size) {
    if (size > static_cast<size_t>(ParamCapacity)) {
        ParamBuffer.reset(new unsigned char[size]);
        ParamCapacity = static_cast<int>(size);
    }
    if (size) std::memcpy(ParamBuffer.get(), data, size);
    Params = cgm::ParamCursor(ParamBuffer.get(), size);
}

int32_t CGMBinParser::ReadInt(int bits, bool isSigned) { return Params.Int(bits, isSigned); }

double CGMBinParser::ReadReal(int bits, int form) { return Params.Real(bits, form); }

void CGMBinParser::ReadDirectColour(int bits, dg::Color& out) {
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = ColourExtent.Component(i, static_cast<uint32_t>(ReadInt(bits, false)));
    out.Set(c[0], c[1], c[2], 1.0f);
}

void CGMBinParser::ReadString(std::string& out) {
    out.clear();
    // Up to `length` bytes, as many as the data holds; text ends at a NUL.
    auto readChunk = [&](size_t length) {
        size_t n = length < Params.Remaining() ? length : Params.Remaining();
        const unsigned char* at = Params.Here();
        size_t text = 0;
        while (text < n && at[text] != 0) ++text;
        out.append(reinterpret_cast<const char*>(at), text);
        Params.Skip(n);
    };
    int n = Params.Next();
    if (n < 255) {
        readChunk(static_cast<size_t>(n));
        return;
    }
    bool more = true;
    while (more && !Params.AtEnd()) {
        int w = ReadInt(16, false);
        more = (w & 0x8000) != 0;
        readChunk(static_cast<size_t>(w & 0x7FFF));
    }
}

double CGMBinParser::ReadVdc() { return ReadUnscaledVdc() * Attributes.CoordinateScale; }

double CGMBinParser::ReadUnscaledVdc() {
    if (VdcType == 1) return static_cast<float>(ReadReal(VdcRealPrecision, VdcRealForm));
    return ReadInt(VdcIntegerPrecision, true);
}

void CGMBinParser::ReadPoint(dg::DPoint2D& out) {
    double x = ReadVdc();
    double y = ReadVdc();
    out.x = x;
    out.y = y;
}

void CGMBinParser::ReadColour(dg::Color& out) {
    dg::Color c;
    if (Attributes.ColourSelectionMode == 0) {
        uint32_t i = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        if (i < Attributes.ColourTable.size())
            c = Attributes.ColourTable[i];
        else
            c = dg::Color(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        ReadDirectColour(ColourPrecision, c);
    }
    out.Set(c.Red, c.Green, c.Blue, 1.0f);
}
