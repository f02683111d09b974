#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace instactions {

// The application folder from the text of the viewer's App Paths "Path"
// value: the text before the first ';', ending with a backslash. None when
// nothing precedes the ';' or the folder would not fit a path buffer.
std::optional<std::string> ApplicationFolderFromPathValue(std::string_view value);

}  // namespace instactions
