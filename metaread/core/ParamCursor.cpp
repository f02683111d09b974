#include "core/ParamCursor.h"

namespace cgm {

double ParamCursor::IntPower(double base, int n) {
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

double ParamCursor::Real(int bits, int form) {
    if (form == static_cast<int>(RealForm::Fixed)) {
        if (bits == 64) {
            int32_t whole = Int(32, true);
            uint32_t fraction = static_cast<uint32_t>(Int(32, false));
            return whole + fraction / 4294967296.0;
        }
        int32_t whole = Int(16, true);
        uint32_t fraction = static_cast<uint32_t>(Int(16, false));
        return whole + fraction / 65536.0;
    }
    if (bits == 64) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | Next();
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
    for (int i = 0; i < 4; ++i) v = (v << 8) | Next();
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

}  // namespace cgm
