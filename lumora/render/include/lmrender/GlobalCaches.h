#pragma once
// Font caches kept for the life of the process. Call this once every surface
// and context is gone (at the end of a program or a test run) to hand back
// what can be handed back safely; leak checkers are told about the rest.

namespace lmrender {

void ReleaseGlobalCaches();

}  // namespace lmrender
