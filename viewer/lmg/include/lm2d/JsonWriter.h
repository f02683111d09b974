#pragma once
// Serialises a drawing, every recorded primitive with its state, as JSON.
// The names are stable: tests and users' scripts read them (docs/json-model.md).

#include "lm2d/DrawingData.h"
#include "lmg/Export.h"

#include <cstdio>

namespace lm2d {

// False when writing failed.
LMG_API bool WriteDrawingJson(const DrawingData& drawing, std::FILE* out);

}  // namespace lm2d
