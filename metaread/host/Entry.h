#pragma once
// The plug-in's exported entry points, with the types the host's SDK gives
// them (lmk/PluginEntry.h).

#include "core/Export.h"
#include "lmk/PluginEntry.h"

#include <type_traits>

extern "C" {
METAREAD_API void LMDllInit();
METAREAD_API void LMDllTerminate();
// A new loader component of `kind` "loader" for `format` "cgm": role
// "drawing" gives a cgm::FileParser, "structure" a cgm::StructureGenerator.
// False (and `component` untouched) for anything else.
METAREAD_API bool LMDllCreateComponent(const du::Symbol& kind, const du::Symbol& role, const du::Symbol& format,
                                       du::RefCountedPtr& component);
}

static_assert(std::is_same<decltype(&LMDllInit), LMDllInitFn>::value, "LMDllInit as the host calls it");
static_assert(std::is_same<decltype(&LMDllTerminate), LMDllTerminateFn>::value, "LMDllTerminate as the host calls it");
static_assert(std::is_same<decltype(&LMDllCreateComponent), LMDllCreateComponentFn>::value,
              "LMDllCreateComponent as the host calls it");
