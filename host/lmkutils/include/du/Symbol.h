#pragma once
// Interned strings: equal texts share one stored copy, so copying and
// comparing symbols costs a pointer.

#include "lmkutils/Export.h"

#include <cstddef>
#include <string>

namespace du {

class LMKUTILS_API Symbol {
public:
    Symbol();
    Symbol(const char* text);
    Symbol(const std::string& text);

    const std::string& str() const { return *Text; }
    const char* c_str() const { return Text->c_str(); }
    size_t length() const { return Text->size(); }
    bool empty() const { return Text->empty(); }
    // Like std::string::substr, but a position past the end gives "".
    std::string substr(size_t pos, size_t count = std::string::npos) const;

    bool operator==(const Symbol& o) const { return Text == o.Text; }
    bool operator!=(const Symbol& o) const { return Text != o.Text; }
    bool operator==(const std::string& s) const { return *Text == s; }
    bool operator!=(const std::string& s) const { return *Text != s; }
    bool operator==(const char* s) const { return *Text == s; }
    bool operator!=(const char* s) const { return *Text != s; }

private:
    const std::string* Text;
};

}  // namespace du
