#pragma once
// A bounded reader over one element's parameter bytes. Values are big-endian
// and most significant bit first; whatever lies past the end of the data
// reads as zero bits and consumes nothing, so no count taken from a file can
// move the reader outside its buffer.

#include <cstddef>
#include <cstdint>

namespace raster {

class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const unsigned char* data, size_t size, size_t position = 0)
        : Data(data), Size(size), Byte(position < size ? position : size) {}

    // Bytes from the cursor to the end of the data; a partly read byte counts
    // as read.
    size_t Remaining() const { return Size - Position(); }
    // Byte offset of the next whole byte.
    size_t Position() const { return Byte + (Bit ? 1 : 0); }
    // Bits read so far, counted from the start of the data.
    unsigned long long BitPosition() const { return static_cast<unsigned long long>(Byte) * 8 + Bit; }
    const unsigned char* Here() const { return Data + Position(); }
    bool AtEnd() const { return Position() >= Size; }

    // n bits (0..32) as an unsigned value.
    uint32_t Bits(int n) {
        uint32_t v = 0;
        if (n <= 0) return 0;
        if (Bit == 0 && (n & 7) == 0) {  // the common whole-byte case
            for (int i = 0; i < n; i += 8) v = (v << 8) | NextByte();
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

    // An integer the way the element reader reads it: max(bits / 8, 1) whole
    // bytes, big-endian; signed values are sign-extended from that width.
    int32_t Int(int bits, bool isSigned) {
        long long k = bits / 8;
        if (k < 1) k = 1;
        uint32_t v = Value(8 * k);
        if (!isSigned || k >= 4) return static_cast<int32_t>(v);
        uint32_t sign = 1u << (8 * k - 1);
        if (v & sign) v |= ~((sign << 1) - 1);
        return static_cast<int32_t>(v);
    }

    void SkipBits(long long n) {
        if (n <= 0) return;
        unsigned long long at = static_cast<unsigned long long>(Byte) * 8 + Bit + static_cast<unsigned long long>(n);
        unsigned long long end = static_cast<unsigned long long>(Size) * 8;
        if (at > end) at = end;
        Byte = static_cast<size_t>(at / 8);
        Bit = static_cast<int>(at % 8);
    }
    void Skip(size_t n) {
        AlignToByte();
        Byte = n < Size - Byte ? Byte + n : Size;
    }
    void AlignToByte() {
        if (Bit) {
            Bit = 0;
            ++Byte;
        }
    }

private:
    unsigned char NextByte() { return Byte < Size ? Data[Byte++] : 0; }

    const unsigned char* Data = nullptr;
    size_t Size = 0;
    size_t Byte = 0;
    int Bit = 0;
};

}  // namespace raster
