// The default colour index 1 of indexed colour mode. A pen that no colour
// element has set takes the colour-table entry 1, also when the table is
// loaded or changed later; a colour element takes the pen over from then on.
//
// "Not set" lasts for the line, edge, fill and text pens from BEGIN PICTURE,
// which puts them back to black, and for the marker pen from the start of the
// load: BEGIN PICTURE leaves the marker pen's colour alone, so a MARKER COLOUR
// of an earlier picture still holds and must not be painted over.
#pragma once

#include "core/Vocabulary.h"
#include "dg/Geometry.h"
#include "lm2d/Styles.h"

#include <vector>

namespace cgm {

class PenDefaults {
public:
    // The start of a load: no pen has been set.
    void StartLoad() { SetMask = 0; }
    // BEGIN PICTURE, once the line, edge, fill and text pens are black again:
    // they follow the default index again; the marker pen keeps its state.
    void StartPicture() { SetMask &= Bit(Pen::Marker); }
    // A colour element (LINE, EDGE, FILL, TEXT or MARKER COLOUR, or their
    // clear-text forms) set the pen's colour.
    void PenSet(Pen pen) { SetMask |= Bit(pen); }
    bool IsSet(Pen pen) const { return (SetMask & Bit(pen)) != 0; }

    // The colour a pen that no colour element has set has now: entry 1 of the
    // table in indexed mode (0) when the table has one, otherwise black.
    static dg::Color DefaultColour(const std::vector<dg::Color>& table, int colourSelectionMode);
    // Gives every pen not set the default colour. Call it after StartPicture,
    // and whenever the colour table or the colour selection mode changes.
    void Apply(lm2d::PenList& pens, const std::vector<dg::Color>& table, int colourSelectionMode) const;

private:
    static constexpr unsigned Bit(Pen pen) { return 1u << PenIndex(pen); }
    unsigned SetMask = 0;
};

}  // namespace cgm
