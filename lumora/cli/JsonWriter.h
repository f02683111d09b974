#pragma once
// Serialises a drawing, every recorded primitive with its state, as JSON.
// The names are stable: tests and users' scripts read them (docs/json-model.md).

#include "lm2d/DrawingData.h"

#include <cstdio>

namespace lumora {

// False when writing failed.
bool WriteDrawingJson(const lm2d::DrawingData& drawing, std::FILE* out);

}  // namespace lumora
