#pragma once
// The host's allocator for drawing data.

#include "lmkutils/Export.h"

#include <cstddef>

namespace du {

class LMKUTILS_API CommonAllocatorImpl {
public:
    static void* Allocate(size_t size, int flags = 0);
    static void Deallocate(void* block, size_t size);
};

}  // namespace du
