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
    if (Stop) return -1;
    ElementClass = static_cast<int16_t>(b1 >> 4);
    ElementId = static_cast<int16_t>(((b1 & 0x0F) << 3) | (b2 >> 5));
    ElementKey = static_cast<int16_t>(ElementClass * 128 + ElementId);
    ParamTotal = b2 & 0x1F;
    return 0;
}

void CGMBinParser::ReadElementParams() {
    int n = ParamTotal;
    if (n == 0) {
        if (ElementClass != 0) Trace("Error in param read!\n");
        ParamTotal = ParamRemaining = 0;
        return;
    }
    bool end = false;
    if (n == 31) {
        ParamTotal = 0;
        bool more = true;
        while (more) {
            unsigned char h1 = GetNextUChar(&end);
            if (end) Stop = true;
            unsigned char h2 = GetNextUChar(&end);
            if (end) Stop = true;
            if (Stop) {
                ParamRemaining = ParamTotal;
                Trace("Unexpected EOF while reading partitioned parameter data!\n");
                return;
            }
            more = (h1 & 0x80) != 0;
            int length = ((h1 & 0x7F) << 8) + h2;
            int used = ParamTotal;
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
            size_t got = length > 0 && Reader ? Reader->ReadBytes(ParamBuffer.get() + used, static_cast<size_t>(length)) : 0;
            ParamTotal = used + static_cast<int>(got);
            if (static_cast<int>(got) < length) {
                Stop = true;
                ParamRemaining = ParamTotal;
                Trace("Unexpected EOF while reading partitioned parameter data!\n");
                return;
            }
            if (ParamTotal > 0x7FFF0000) {  // more than 2 GB in one element: give up on it
                Stop = true;
                ParamRemaining = ParamTotal;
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
            ParamTotal = used + static_cast<int>(got);
            ParamRemaining = ParamTotal;
            Trace("Unexpected EOF while reading parameter data!\n");
            return;
        }
        ParamTotal = n;
    }
    if (ParamTotal & 1) {
        GetNextUChar(&end);
        if (end) Stop = true;
    }
    ParamRemaining = ParamTotal;
}

int32_t CGMBinParser::ReadInt(int bits, bool isSigned) {
    int k = bits / 8;
    if (k < 1) k = 1;
    // Only the last four bytes of a value contribute. A precision taken from
    // the file can be huge, so the value's bytes are consumed in one step
    // instead of one by one; bytes wanted past the end of the data are zero.
    int available = ParamRemaining > 0 ? ParamRemaining : 0;
    int fromData = k < available ? k : available;
    const unsigned char* at = ParamBuffer.get() + (ParamTotal - available);
    ParamRemaining = available - fromData;
    uint32_t v = 0;
    for (int i = k > 4 ? k - 4 : 0; i < k; ++i) v = (v << 8) | (i < fromData ? at[i] : 0u);
    if (!isSigned) return static_cast<int32_t>(v);
    if (k >= 4) return static_cast<int32_t>(v);
    int width = 8 * k;
    uint32_t sign = 1u << (width - 1);
    if (v & sign) v |= ~((sign << 1) - 1);
    return static_cast<int32_t>(v);
}

double CGMBinParser::IntPower(double base, int n) {
    unsigned long long e = n < 0 ? static_cast<unsigned long long>(-static_cast<long long>(n))
                                 : static_cast<unsigned long long>(n);
    double result = 1.0;
    for (;;) {
        if (e & 1) result *= base;
        if (e < 2) break;
        e >>= 1;
        base *= base;
    }
    return n < 0 ? 1.0 / result : result;
}

double CGMBinParser::ReadReal(int bits, int form) {
    if (form == 1) {
        if (bits == 64) {
            int32_t whole = ReadInt(32, true);
            uint32_t fraction = static_cast<uint32_t>(ReadInt(32, false));
            return whole + fraction / 4294967296.0;
        }
        int32_t whole = ReadInt(16, true);
        uint32_t fraction = static_cast<uint32_t>(ReadInt(16, false));
        return whole + fraction / 65536.0;
    }
    if (bits == 64) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | NextParamByte();
        bool negative = (v >> 63) != 0;
        int e = static_cast<int>((v >> 52) & 0x7FF);
        uint64_t m = v & ((uint64_t(1) << 52) - 1);
        double value;
        if (e == 0x7FF) return 0.0;
        if (e == 0)
            value = m == 0 ? 0.0 : static_cast<double>(m) / 4503599627370496.0 * IntPower(2.0, -1022);
        else
            value = (1.0 + static_cast<double>(m) / 4503599627370496.0) * IntPower(2.0, e - 1023);
        return negative ? -value : value;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | NextParamByte();
    bool negative = (v >> 31) != 0;
    int e = static_cast<int>((v >> 23) & 0xFF);
    uint32_t m = v & 0x7FFFFF;
    double value;
    if (e == 0xFF) return 0.0;
    if (e == 0)
        value = m == 0 ? 0.0 : m / 8388608.0 * IntPower(2.0, -126);
    else
        value = (1.0 + m / 8388608.0) * IntPower(2.0, e - 127);
    return negative ? -value : value;
}

void CGMBinParser::ReadDirectColour(int bits, dg::Color& out) {
    float c[3];
    for (float& component : c) {
        uint32_t v = static_cast<uint32_t>(ReadInt(bits, false));
        component = static_cast<float>((v & 0xFF) / 255.0);
    }
    out.Set(c[0], c[1], c[2], 1.0f);
}

void CGMBinParser::ReadString(std::string& out) {
    out.clear();
    auto readChunk = [&](int length) {
        bool ended = false;
        for (int i = 0; i < length; ++i) {
            if (ParamRemaining <= 0) return;  // the data ends inside the string
            unsigned char c = NextParamByte();
            if (c == 0) ended = true;
            if (!ended) out.push_back(static_cast<char>(c));
        }
    };
    int n = NextParamByte();
    if (n < 255) {
        readChunk(n);
        return;
    }
    bool more = true;
    while (more && ParamRemaining > 0) {
        int w = ReadInt(16, false);
        more = (w & 0x8000) != 0;
        readChunk(w & 0x7FFF);
    }
}

double CGMBinParser::ReadVdc() {
    double v;
    if (VdcType == 1)
        v = static_cast<float>(ReadReal(VdcRealPrecision, VdcRealForm));
    else
        v = ReadInt(VdcIntegerPrecision, true);
    return v * CoordinateScale;
}

void CGMBinParser::ReadPoint(dg::DPoint2D& out) {
    double x = ReadVdc();
    double y = ReadVdc();
    out.x = x;
    out.y = y;
}

void CGMBinParser::ReadColour(dg::Color& out) {
    dg::Color c;
    if (ColourSelectionMode == 0) {
        uint32_t i = static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false));
        if (i < ColourTable.size())
            c = ColourTable[i];
        else
            c = dg::Color(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        ReadDirectColour(ColourPrecision, c);
    }
    out.Set(c.Red, c.Green, c.Blue, 1.0f);
}
