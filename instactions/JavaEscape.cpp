#include "JavaEscape.h"

namespace instactions {

std::u16string EscapeForJava(std::u16string_view folder) {
    static const char16_t hexDigits[] = u"0123456789abcdef";
    std::u16string escaped;
    escaped.reserve(folder.size());
    for (char16_t unit : folder) {
        if (unit >= 0x80) {
            escaped += u"/u";
            for (int shift = 12; shift >= 0; shift -= 4) escaped += hexDigits[(unit >> shift) & 0xF];
        } else if (unit == u'/') {
            escaped += u"//";
        } else if (unit >= u'A' && unit <= u'Z') {
            escaped += u'/';
            escaped += unit;
        } else {
            escaped += unit;
        }
    }
    return escaped;
}

}  // namespace instactions
