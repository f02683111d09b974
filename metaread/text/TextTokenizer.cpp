// Lexical layer: element names, parameter tokens, strings and keywords.
// Every loop here consumes at least one byte per pass or ends at the end of
// the input, so no input can make the reader spin.

#include "text/CGMTextParser.h"
#include "text/TextKeywords.h"

namespace {

inline bool IsBlank(int c) { return (c >= 8 && c <= 13) || c == ' '; }
inline char Upper(int c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c); }

using cgm::limits::kMaxNameLength;   // a longer element name is no keyword; the rest is dropped
using cgm::limits::kMaxTokenLength;  // further characters of a token are dropped

// How the token reader treats each byte.
enum : uint8_t {
    kOther,       // part of a token
    kSeparator,   // blanks, parentheses and commas: between tokens
    kDropped,     // "$" and "_": ignored wherever they stand
    kComment,     // "%"
    kTerminator,  // ";" and "/"
    kQuote,       // apostrophe and double quote
};

struct TokenClasses {
    uint8_t Of[256];
    constexpr TokenClasses() : Of() {
        for (int c = 8; c <= 13; ++c) Of[c] = kSeparator;
        Of[int(' ')] = Of[int('(')] = Of[int(')')] = Of[int(',')] = kSeparator;
        Of[int('$')] = Of[int('_')] = kDropped;
        Of[int('%')] = kComment;
        Of[int(';')] = Of[int('/')] = kTerminator;
        Of[int('\'')] = Of[int('"')] = kQuote;
    }
    constexpr uint8_t operator[](int c) const { return Of[c]; }
};

constexpr TokenClasses kTokenClass;

}  // namespace

void CGMTextParser::SkipComment() {
    for (;;) {
        int c = NextChar();
        if (c == '%') return;
        if (c < 0) {
            Stop = true;
            return;
        }
    }
}

void CGMTextParser::ReadElementName() {
    EndOfElement = false;
    ElementName.clear();
    bool overlong = false;
    bool any = false;
    for (;;) {
        int c = NextChar();
        if (c < 0 || c == ',') {
            Stop = true;
            break;
        }
        if (c == '$' || c == '_') continue;
        if (c == '%') {
            SkipComment();
            if (any || Stop) break;
            continue;
        }
        if (IsBlank(c)) {
            if (any) break;
            continue;
        }
        if (c == '\'' || c == '"' || c == '(') {
            BackupChar(static_cast<unsigned char>(c));
            break;
        }
        if (c == ';' || c == '/') {
            EndOfElement = true;
            if (any) break;
            continue;
        }
        any = true;
        if (ElementName.size() < kMaxNameLength)
            ElementName.push_back(Upper(c));
        else
            overlong = true;
    }
    ElementCode = 0;
    if (overlong) return;
    int i = FindTextKeyword(ElementName.data(), ElementName.size());
    if (i >= 0 && static_cast<size_t>(i) < KeywordCodes.size()) ElementCode = static_cast<int16_t>(KeywordCodes[i]);
}

void CGMTextParser::ReadQuoted(std::string& out, int quote) {
    for (;;) {
        int c = NextChar();
        if (c < 0) {
            Stop = true;
            DataEndsInsideElement();  // inside the string
            return;
        }
        if (c == quote) {
            int next = NextChar();
            if (next == quote) {
                if (out.size() < kMaxTokenLength) out.push_back(static_cast<char>(quote));
                continue;
            }
            if (next < 0) {
                Stop = true;
                DataEndsInsideElement();  // before the statement's terminator
            } else {
                BackupChar(static_cast<unsigned char>(next));
            }
            return;
        }
        if (out.size() < kMaxTokenLength) out.push_back(static_cast<char>(c));
    }
}

int CGMTextParser::ReadToken(std::string& out) {
    out.clear();
    if (EndOfElement) return -1;
    // Leading separators and comments.
    int c;
    for (;;) {
        c = NextChar();
        if (c < 0) {
            Stop = true;
            DataEndsInsideElement();  // a statement without its terminator
            return -1;
        }
        const uint8_t k = kTokenClass[c];
        if (k == kOther || k == kQuote) break;
        if (k == kComment) {
            SkipComment();
            if (Stop) {
                DataEndsInsideElement();  // a comment left open inside a statement
                return -1;
            }
        } else if (k == kTerminator) {
            EndOfElement = true;
            return -1;
        }
    }
    // The token itself, starting with c.
    for (;; c = NextChar()) {
        if (c < 0) {
            Stop = true;
            DataEndsInsideElement();
            break;
        }
        const uint8_t k = kTokenClass[c];
        if (k == kOther) {
            if (out.size() < kMaxTokenLength) out.push_back(static_cast<char>(c));
            continue;
        }
        if (k == kDropped) continue;
        if (k == kQuote) {
            // A quote after collected characters ends the token and is dropped.
            if (out.empty()) ReadQuoted(out, c);
            break;
        }
        if (k == kComment) {
            BackupChar('%');  // the next read skips the comment
            break;
        }
        if (k == kTerminator) EndOfElement = true;
        break;  // terminator or separator
    }
    return 0;
}

void CGMTextParser::SkipElement() {
    while (!EndOfElement && !Stop) ReadToken(Token);
}

bool CGMTextParser::ReadString(std::string& out) {
    if (EndOfElement) return false;
    ReadToken(out);
    return true;
}

bool CGMTextParser::ReadKeyword(std::string& out) {
    if (!ReadString(out)) return false;
    for (char& c : out) c = Upper(static_cast<unsigned char>(c));
    return true;
}
