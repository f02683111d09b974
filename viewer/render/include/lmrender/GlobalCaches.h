#pragma once
// cairo and fontconfig keep font caches for the life of the process; leak
// checkers report them at exit. Call this once every surface and context is
// gone (at the end of a program or a test run) to hand them back.

namespace lmrender {

void ReleaseGlobalCaches();

}  // namespace lmrender
