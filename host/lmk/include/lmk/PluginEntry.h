#pragma once
// The entry points every import plug-in exports, as the host finds them with
// dlsym: LMDllInit once after loading, LMDllCreateComponent for each
// component, LMDllTerminate before unloading. A plug-in declares its exports
// with these types, so that host and plug-in cannot disagree on them.

#include "du/RefCounted.h"
#include "du/Symbol.h"

extern "C" {
using LMDllInitFn = void (*)();
using LMDllTerminateFn = void (*)();
// A new component of `kind` (for example "loader") in `role` for `format`,
// stored in `component`; false (and `component` untouched) when the plug-in
// has none.
using LMDllCreateComponentFn = bool (*)(const du::Symbol& kind, const du::Symbol& role, const du::Symbol& format,
                                        du::RefCountedPtr& component);
}

namespace lmk {
constexpr const char* kPluginInit = "LMDllInit";
constexpr const char* kPluginTerminate = "LMDllTerminate";
constexpr const char* kPluginCreateComponent = "LMDllCreateComponent";
}  // namespace lmk
