#pragma once
// The plug-in's exported entry points.

#include "core/Export.h"
#include "du/RefCounted.h"
#include "du/Symbol.h"

extern "C" {
METAREAD_API void LMDllInit();
METAREAD_API void LMDllTerminate();
// A new loader component of `kind` "loader" for `format` "cgm": role
// "drawing" gives a cgm::FileParser, "structure" a cgm::StructureGenerator.
// False (and `component` untouched) for anything else.
METAREAD_API bool LMDllCreateComponent(const du::Symbol& kind, const du::Symbol& role, const du::Symbol& format,
                                       du::RefCountedPtr& component);
}

using LMDllInitFn = void (*)();
using LMDllCreateComponentFn = bool (*)(const du::Symbol&, const du::Symbol&, const du::Symbol&, du::RefCountedPtr&);
