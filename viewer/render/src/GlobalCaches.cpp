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

// What fontconfig, pango, glib and harfbuzz keep for the life of the process
// (caches, type registrations, the thread pool): LeakSanitizer reads these
// suppressions from any program this file is linked into.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libcairo.so\n"
           "leak:libfreetype.so\n";
}

// Without this, a sanitizer build prints a table of the suppressions used on
// standard error at exit, where a script expects lumora's own lines only.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
