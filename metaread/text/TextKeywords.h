#pragma once
// The clear-text element keywords and the element key each stands for.

#include "core/ElementKeys.h"
#include "core/Limits.h"

#include <cstddef>
#include <cstdint>

// ENDMFDEFAULTS closes the defaults block; the binary encoding has no such
// element (its defaults are one element). Its key is that of class 1, id 24,
// which no clear-text keyword otherwise has.
constexpr cgm::ElementKey kEndMetafileDefaults = static_cast<cgm::ElementKey>(cgm::MakeElementKey(1, 24));

struct TextKeyword {
    cgm::ElementKey Code;
    char Name[cgm::limits::kMaxNameLength + 1];
};

// The keywords in table order, followed by the terminating "NONOP" entry
// (key cgm::kNoOp), which is not a keyword. The incremental forms share the
// key of the absolute forms.
constexpr int kTextKeywordCount = 94;
extern const TextKeyword KeywordTable[kTextKeywordCount + 1];

// Index in KeywordTable of the upper-case name of `length` characters, or -1.
// One hash and, normally, one comparison: the table is not scanned.
int FindTextKeyword(const char* name, size_t length);
