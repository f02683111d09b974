#include "lmrender/GlobalCaches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace lmrender {

void ReleaseGlobalCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace lmrender
