#pragma once
// Colours as --background takes them: the CSS colour names, #rgb, #rrggbb,
// #rrggbbaa and transparent.

#include "dg/Geometry.h"

#include <string>

namespace lumora {

// False when `text` is none of these (case is ignored).
bool ParseColour(const std::string& text, dg::Color& colour);

}  // namespace lumora
