#pragma once
// The worker pool the server runs its loads and renders in.

#include "JobRunner.h"

namespace lumora {
using ServePool = jobs::WorkerPool;
using ServeLimits = jobs::WorkerLimits;
using ServeResult = jobs::WorkResult;
}  // namespace lumora
