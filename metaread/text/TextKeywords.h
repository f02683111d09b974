#pragma once
// The clear-text element keywords and their element codes (class * 128 + id).

#include <cstddef>
#include <cstdint>

struct TextKeyword {
    int16_t Code;
    char Name[64];
};

// The keywords in table order, followed by the terminating "NONOP" entry
// (code 0), which is not a keyword.
constexpr int kTextKeywordCount = 75;
extern const TextKeyword KeywordTable[kTextKeywordCount + 1];

// Index in KeywordTable of the upper-case name of `length` characters, or -1.
// One hash and, normally, one comparison: the table is not scanned.
int FindTextKeyword(const char* name, size_t length);
