#include "lmrender/GlobalCaches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace lmrender {

void ReleaseGlobalCaches() {
    // The thread's default font map (made only if something asked for it)
    // holds fonts and their fontconfig patterns: it goes first.
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace lmrender
