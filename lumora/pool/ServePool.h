#pragma once
// The worker pool the server runs its loads and renders in.

#include "pool/WorkerPool.h"

namespace lumora {
using ServePool = WorkerPool;
using ServeLimits = WorkerLimits;
using ServeResult = WorkResult;
}  // namespace lumora
