#pragma once
// The one reader of an element's parameter bytes, used by the binary value
// readers, the point-run fast path and the raster decoders. Values are
// big-endian and most significant bit first, with widths known only at run
// time (the precisions in force). The cursor never reads outside its range:
// whatever lies past the end reads as zero bits and consumes nothing, and the
// cursor remembers that it ran short. Handlers read all they need without
// working out byte counts beforehand and take a value cut by the end of the
// data as completed with zeros; none of them tests RanShort(), which is there
// for a handler that must tell a cut value from a zero one.

#include "core/Vocabulary.h"

#include <cstddef>
#include <cstdint>

namespace cgm {

// Bytes one VDC value takes with the precisions in force: a real VDC is 32 or
// 64 bits, an integer VDC whole bytes of its precision, at least one.
constexpr int VdcValueBytes(int vdcType, int integerBits, int realBits) {
    return vdcType == 1 ? (realBits == 64 ? 8 : 4) : (integerBits / 8 > 1 ? integerBits / 8 : 1);
}

class ParamCursor {
public:
    ParamCursor() = default;
    ParamCursor(const unsigned char* data, size_t size, size_t position = 0)
        : Data(data), Size(size), Byte(position < size ? position : size) {}

    // The whole range, and the bytes from the cursor to its end; a partly
    // read byte counts as read.
    const unsigned char* Begin() const { return Data; }
    size_t Total() const { return Size; }
    size_t Remaining() const { return Size - Position(); }
    // Byte offset of the next whole byte.
    size_t Position() const { return Byte + (Bit ? 1 : 0); }
    // Bits read so far, counted from the start of the range.
    unsigned long long BitPosition() const { return static_cast<unsigned long long>(Byte) * 8 + Bit; }
    const unsigned char* Here() const { return Data + Position(); }
    bool AtEnd() const { return Position() >= Size; }
    // Whether anything was wanted past the end of the range since the cursor
    // was made.
    bool RanShort() const { return Short; }

    // One byte; 0 past the end.
    unsigned char Next() {
        if (Bit == 0 && Byte < Size) return Data[Byte++];
        return static_cast<unsigned char>(Bits(8));
    }

    // n bits (0..32) as an unsigned value.
    uint32_t Bits(int n) {
        uint32_t v = 0;
        if (n <= 0) return 0;
        if (Bit == 0 && (n & 7) == 0) {  // the common whole-byte case
            for (int i = 0; i < n; i += 8) v = (v << 8) | WholeByte();
            return v;
        }
        for (int i = 0; i < n; ++i) {
            uint32_t b = 0;
            if (Byte < Size) {
                b = (Data[Byte] >> (7 - Bit)) & 1u;
                if (++Bit == 8) {
                    Bit = 0;
                    ++Byte;
                }
            } else {
                Short = true;
            }
            v = (v << 1) | b;
        }
        return v;
    }

    // A value of `width` bits; of a wider one only the last 32 bits count.
    uint32_t Value(long long width) {
        if (width > 32) {
            SkipBits(width - 32);
            width = 32;
        }
        return Bits(static_cast<int>(width));
    }

    // An integer of max(bits / 8, 1) whole bytes; signed values are
    // sign-extended from that width.
    int32_t Int(int bits, bool isSigned = true) {
        long long k = bits / 8;
        if (k < 1) k = 1;
        uint32_t v = Value(8 * k);
        if (!isSigned || k >= 4) return static_cast<int32_t>(v);
        uint32_t sign = 1u << (8 * k - 1);
        if (v & sign) v |= ~((sign << 1) - 1);
        return static_cast<int32_t>(v);
    }

    // A real of the given form: fixed point (form 1: 16.16 or, at 64 bits,
    // 32.32) or IEEE floating point (32 or 64 bits). Infinities and NaNs read
    // as zero.
    double Real(int bits, int form);
    // base^n by repeated squaring.
    static double IntPower(double base, int n);

    void SkipBits(long long n) {
        if (n <= 0) return;
        unsigned long long at = BitPosition() + static_cast<unsigned long long>(n);
        unsigned long long end = static_cast<unsigned long long>(Size) * 8;
        if (at > end) {
            at = end;
            Short = true;
        }
        Byte = static_cast<size_t>(at / 8);
        Bit = static_cast<int>(at % 8);
    }
    void Skip(size_t n) {
        AlignToByte();
        if (n > Size - Byte) {
            Byte = Size;
            Short = true;
        } else {
            Byte += n;
        }
    }
    // Drops the rest of the range (not running short).
    void SkipToEnd() {
        Byte = Size;
        Bit = 0;
    }
    void AlignToByte() {
        if (Bit) {
            Bit = 0;
            ++Byte;
        }
    }
    // A cursor over the next n bytes (as many as there are), which this one
    // then stands after.
    ParamCursor Take(size_t n) {
        AlignToByte();
        size_t start = Byte;
        Skip(n);
        return ParamCursor(Data + start, Byte - start);
    }

private:
    unsigned char WholeByte() {
        if (Byte < Size) return Data[Byte++];
        Short = true;
        return 0;
    }

    const unsigned char* Data = nullptr;
    size_t Size = 0;
    size_t Byte = 0;
    int Bit = 0;
    bool Short = false;
};

}  // namespace cgm
