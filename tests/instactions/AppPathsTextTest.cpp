/*
 * Checks how the application folder is taken from a path value: the text before the first
 * semicolon, ended with one backslash, or no folder if that text is empty or the result is too
 * long.
 */
#include "AppPathsText.h"

#include "BoundedText.h"

#include <gtest/gtest.h>

namespace {

using instactions::ApplicationFolderFromPathValue;

TEST(ApplicationFolderFromPathValue, CutsAtTheFirstSemicolonAndEndsWithABackslash) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"C:\\Apps\\Viewer;C:\\Other", "C:\\Apps\\Viewer\\"},
        {"C:\\Apps\\Viewer\\;C:\\Other;", "C:\\Apps\\Viewer\\"},
        {"C:\\Apps\\Viewer", "C:\\Apps\\Viewer\\"},
        {"\\", "\\"},
        {";C:\\Apps\\Viewer", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, folder] : cases) EXPECT_EQ(ApplicationFolderFromPathValue(value), folder) << value;
}

TEST(ApplicationFolderFromPathValue, GivesNoFolderThatOverrunsAPathBuffer) {
    // One character short of the limit leaves just enough room for the added backslash. One more
    // is refused, unless it is itself the backslash, as then nothing is added.
    std::string longest(instactions::kMaxPathChars - 1, 'a');
    EXPECT_EQ(ApplicationFolderFromPathValue(longest), longest + "\\");
    EXPECT_EQ(ApplicationFolderFromPathValue(longest + "a"), std::nullopt);
    EXPECT_EQ(ApplicationFolderFromPathValue(longest + "\\"), longest + "\\");
}

}  // namespace
