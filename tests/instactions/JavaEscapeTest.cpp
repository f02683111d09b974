/*
 * Checks the escaping of a folder name: a slash goes before each capital A to Z and each slash,
 * units from 0x80 up become /u with four lower-case hex digits, and the rest, backslashes
 * included, stays.
 */
#include "JavaEscape.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    std::u16string folder;
    std::u16string escaped;
};

TEST(EscapeForJava, AppliesTheRuleToEachCodeUnit) {
    const EscapeCase cases[] = {
        {u"C:\\Program Files\\Viewer\\", u"/C:\\/Program /Files\\/Viewer\\"},
        {u"c:\\caf\u00e9\\", u"c:\\caf/u00e9\\"},
        {u"d:\\\u4e2d\\", u"d:\\/u4e2d\\"},
        {u"a/b", u"a//b"},
        {u"az09\\: \t~", u"az09\\: \t~"},
        {u"AZ@[", u"/A/Z@["},
        {u"\u007f\u0080\uffff", u"\u007f/u0080/uffff"},
        {u"\xd83d\xde00", u"/ud83d/ude00"},  // a surrogate pair is escaped unit by unit
        {u"", u""},
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(instactions::EscapeForJava(c.folder), c.escaped);
}

}  // namespace
