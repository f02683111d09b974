/*
 * Forwards to the global operator new and delete, so a failed allocation throws std::bad_alloc.
 */
#include "du/CommonAllocator.h"

#include <new>

namespace du {

void* CommonAllocatorImpl::Allocate(size_t size, int) { return ::operator new(size); }
void CommonAllocatorImpl::Deallocate(void* block, size_t) { ::operator delete(block); }

}  // namespace du
