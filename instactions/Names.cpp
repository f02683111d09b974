#include "Names.h"

namespace instactions {

bool HasToolKeyPrefix(std::string_view name) { return name.substr(0, kToolKeyPrefix.size()) == kToolKeyPrefix; }

bool NamesExdFile(std::string_view value) {
    return value.size() > kExdFileName.size() && value.substr(value.size() - kExdFileName.size()) == kExdFileName;
}

}  // namespace instactions
