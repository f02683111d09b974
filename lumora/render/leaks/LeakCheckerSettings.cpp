// Settings for LeakSanitizer in sanitizer builds; harmless elsewhere.

// What fontconfig, pango, glib and harfbuzz keep for the life of the process
// (caches, type registrations, the thread pool): LeakSanitizer reads these
// suppressions from the program itself, so every program that draws links
// this file in (a copy inside a library loaded later is never asked).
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
