#include "lmrender/GlobalCaches.h"

#include <pango/pangocairo.h>

namespace lmrender {

void ReleaseGlobalCaches() {
    // The thread's default font map, if something asked for one. cairo's and
    // fontconfig's own caches stay: pango starts fontconfig on a thread of
    // its own, and tearing them down (cairo_debug_reset_static_data, FcFini)
    // races with it. Leak checkers are told about them below.
    pango_cairo_font_map_set_default(nullptr);
}

}  // namespace lmrender
