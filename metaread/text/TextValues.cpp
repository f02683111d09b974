// Typed value readers: each reads one token of the current element and
// converts it. Conversions are locale-independent and never read outside the
// token.

#include "text/CGMTextParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

inline bool IsBlank(char c) { return (c >= 8 && c <= 13) || c == ' '; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int64_t kIntClamp = int64_t(1) << 32;

// The decimal integer at the start of [p, end): blanks, sign, digits. The
// magnitude saturates well beyond the 32-bit range; no digits gives 0.
int64_t DecimalPrefix(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t v = 0;
    for (; p < end && IsDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > kIntClamp) v = kIntClamp;
    }
    return negative ? -v : v;
}

int32_t ClampInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal real at the start of [p, end): blanks, sign, digits, point,
// fraction. No number gives 0.0; false when the number overflows a double.
bool DecimalReal(const char* p, const char* end, double& out) {
    out = 0.0;
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* start = p;
    // Fast path: up to 15 significant digits are an exact integer, and one
    // division by an exact power of ten rounds correctly.
    uint64_t mantissa = 0;
    int scaleDigits = 0;
    bool exact = true, digits = false;
    for (; p < end && IsDigit(*p); ++p) {
        digits = true;
        if (mantissa < 100000000000000ull)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        else
            exact = false;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p) {
            digits = true;
            if (mantissa < 100000000000000ull && scaleDigits < 22) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                ++scaleDigits;
            } else if (*p != '0') {
                exact = false;
            }
        }
    }
    if (!digits) return true;
    double v;
    if (exact) {
        v = static_cast<double>(mantissa) / kExactPow10[scaleDigits];
    } else {
        v = 0.0;
        auto r = std::from_chars(start, p, v, std::chars_format::fixed);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small underflows to zero; too large fails the read.
            bool tiny = true;
            for (const char* q = start; q < p && *q != '.'; ++q)
                if (*q != '0') tiny = false;
            if (!tiny) return false;
            v = 0.0;
        } else if (r.ec != std::errc()) {
            v = 0.0;
        }
    }
    out = negative ? -v : v;
    return true;
}

// Digit value of c in base 2..36, or -1.
int DigitIn(char c, int base) {
    int d = -1;
    if (IsDigit(c))
        d = c - '0';
    else if (c >= 'A' && c <= 'Z')
        d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z')
        d = c - 'a' + 10;
    return d < base ? d : -1;
}

}  // namespace

bool CGMTextParser::ReadInteger(const int* range, int& value) { return ReadIntegerStatus(range, value) == Accepted; }

bool CGMTextParser::ReadReal(const double* range, double& value) { return ReadRealStatus(range, value) == Accepted; }

CGMTextParser::ReadStatus CGMTextParser::ReadIntegerStatus(const int* range, int& value) {
    if (EndOfElement) return NotRead;
    ReadToken(Token);
    if (Token.empty()) return NotRead;
    const char* p = Token.data();
    const char* end = p + Token.size();
    bool negative = false;
    if (*p == '-') negative = true, ++p;
    if (p < end && *p == '+') ++p;
    const char* hash = p;
    while (hash < end && *hash != '#') ++hash;
    int64_t v;
    if (hash == end) {
        v = DecimalPrefix(p, end);
    } else {
        // Based integer: base#digits.
        int64_t base = DecimalPrefix(p, hash);
        if (base < 2 || base > 36) return NotRead;
        v = 0;
        for (const char* q = hash + 1; q < end; ++q) {
            int d = DigitIn(*q, static_cast<int>(base));
            if (d < 0) break;
            v = v * base + d;
            if (v > INT32_MAX) return NotRead;
        }
    }
    value = ClampInt32(negative ? -v : v);
    if (range && (value < range[0] || value > range[1])) return Rejected;
    return Accepted;
}

CGMTextParser::ReadStatus CGMTextParser::ReadRealStatus(const double* range, double& value) {
    if (EndOfElement) return NotRead;
    ReadToken(Token);
    if (Token.empty()) return NotRead;
    const char* p = Token.data();
    const char* end = p + Token.size();
    const char* e = p;
    while (e < end && *e != 'E' && *e != 'e') ++e;
    double v = 0.0;
    bool ok = DecimalReal(p, e, v);
    if (ok && e < end) {
        int64_t exponent = DecimalPrefix(e + 1, end);
        if (exponent > INT32_MAX || exponent < INT32_MIN) {
            ok = false;
        } else if (v != 0.0) {
            // Divide for negative exponents: 3E-1 gives the double nearest 0.3.
            if (exponent < 0 && exponent >= -308)
                v /= std::pow(10.0, static_cast<double>(-exponent));
            else
                v *= std::pow(10.0, static_cast<double>(exponent));
            if (!std::isfinite(v)) ok = false;
        }
    }
    if (!ok) return NotRead;
    value = v;
    if (range && (value < range[0] || value > range[1])) return Rejected;
    return Accepted;
}

void CGMTextParser::ReadDirectColour(dg::Color& colour) { ReadDirectColourCount(colour); }

int CGMTextParser::ReadDirectColourCount(dg::Color& colour) {
    float* component[3] = {&colour.Red, &colour.Green, &colour.Blue};
    int read = 0;
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        if (ReadInteger(nullptr, v)) {
            *component[i] = ColourExtent.Component(i, v);
            ++read;
        }
    }
    return read;
}

CGMTextParser::ReadStatus CGMTextParser::ReadVdcStatus(double& value, bool roundReal) {
    ReadStatus status;
    double v = 0.0;
    if (VdcType == 1) {
        status = ReadRealStatus(VdcRange.Real, v);
        if (roundReal) v = ToFloat(v);
    } else {
        int i = 0;
        status = ReadIntegerStatus(VdcRange.Integer, i);
        v = i;
    }
    if (status != NotRead) value = v;
    return status;
}

bool CGMTextParser::ReadVdcValue(double& value) {
    double v = 0.0;
    ReadStatus status = ReadVdcStatus(v, true);
    if (status != NotRead) value = v * static_cast<double>(Attributes.CoordinateScale);
    return status == Accepted;
}
