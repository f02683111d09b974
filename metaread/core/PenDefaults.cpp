#include "core/PenDefaults.h"

namespace cgm {

dg::Color PenDefaults::DefaultColour(const std::vector<dg::Color>& table, int colourSelectionMode) {
    if (colourSelectionMode == 0 && table.size() > 1) {
        const dg::Color& c = table[1];
        return dg::Color(c.Red, c.Green, c.Blue, 1.0f);
    }
    return dg::Color(0.0f, 0.0f, 0.0f, 1.0f);
}

void PenDefaults::Apply(lm2d::PenList& pens, const std::vector<dg::Color>& table, int colourSelectionMode) const {
    const dg::Color colour = DefaultColour(table, colourSelectionMode);
    for (Pen pen : {Pen::Line, Pen::Edge, Pen::Fill, Pen::Text, Pen::Marker})
        if (!IsSet(pen)) pens.SetPenIndexColor(PenIndex(pen), colour);
}

}  // namespace cgm
