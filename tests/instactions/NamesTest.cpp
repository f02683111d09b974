/*
 * Checks two case-sensitive name tests: one looks at the end of a path, the other at the start of
 * a key name.
 */
#include "Names.h"

#include <gtest/gtest.h>

namespace {

// At least one character must stand before the file name, but it need not be a backslash:
// "xLUMRALib.exd" passes and the bare name does not.
TEST(NamesExdFile, NeedsAFolderAndTheExactName) {
    const std::pair<const char*, bool> cases[] = {
        {"D:\\cache\\LUMRALib.exd", true},
        {"xLUMRALib.exd", true},
        {"D:\\cache\\lumralib.exd", false},
        {"LUMRALib.exd", false},
        {"D:\\cache\\LUMRALib.exd ", false},
        {"D:\\cache\\LUMRALib.ex", false},
        {"", false},
    };
    for (const auto& [value, names] : cases) EXPECT_EQ(instactions::NamesExdFile(value), names) << value;
}

TEST(HasToolKeyPrefix, IsCaseSensitive) {
    const std::pair<const char*, bool> cases[] = {
        {"lmtb-a", true}, {"lmtb-", true}, {"LMTB-x", false}, {"lmtb", false}, {"xlmtb-a", false}, {"", false},
    };
    for (const auto& [name, removed] : cases) EXPECT_EQ(instactions::HasToolKeyPrefix(name), removed) << name;
}

}  // namespace
