// The default colour index 1 of indexed colour mode. A pen that no colour
// element has set takes the colour-table entry 1, also when the table is
// loaded or changed later; a colour element takes the pen over from then on.
//
// Which pens are set is part of what every picture starts with
// (cgm::PictureAttributes): a colour the defaults replacement gave a pen
// holds in every picture, one a picture gave it only in that picture.
#pragma once

#include "core/Vocabulary.h"
#include "dg/Geometry.h"
#include "lm2d/Styles.h"

#include <vector>

namespace cgm {

class PenDefaults {
public:
    // A colour element (LINE, EDGE, FILL, TEXT or MARKER COLOUR, or their
    // clear-text forms) set the pen's colour.
    void PenSet(Pen pen) { SetMask |= Bit(pen); }
    bool IsSet(Pen pen) const { return (SetMask & Bit(pen)) != 0; }

    // The colour a pen that no colour element has set has now: entry 1 of the
    // table in indexed mode (0) when the table has one, otherwise black.
    static dg::Color DefaultColour(const std::vector<dg::Color>& table, int colourSelectionMode);
    // Gives every pen not set the default colour. Call it at every picture
    // start, and whenever the colour table or the colour selection mode changes.
    void Apply(lm2d::PenList& pens, const std::vector<dg::Color>& table, int colourSelectionMode) const;

private:
    static constexpr unsigned Bit(Pen pen) { return 1u << PenIndex(pen); }
    unsigned SetMask = 0;
};

}  // namespace cgm
