#pragma once
// Base for objects the loader framework allocates from its pool.

#include "lmk/Export.h"

#include <cstddef>

namespace lmk {

class LMK_API MemoryPoolAllocated {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
};

}  // namespace lmk
