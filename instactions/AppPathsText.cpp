#include "AppPathsText.h"

#include "BoundedText.h"

namespace instactions {

std::optional<std::string> ApplicationFolderFromPathValue(std::string_view value) {
    std::string_view folder = value.substr(0, value.find(';'));
    if (folder.empty()) return std::nullopt;
    if (folder.back() == '\\') return JoinPath({folder});
    return JoinPath({folder, "\\"});
}

}  // namespace instactions
