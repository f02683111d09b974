#include "Commands.h"

#include <cstdio>

namespace lumora {

int RunConvert(const Options&) {
    std::fprintf(stderr, "lumora convert: rendering is not available in this build\n");
    return 1;
}

}  // namespace lumora
