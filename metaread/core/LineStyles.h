// The line styles a picture starts with, one table per encoding, and the
// binary reader's map from LINE TYPE and EDGE TYPE onto its table.
#pragma once

#include "lm2d/DrawingData.h"

namespace cgm {

// Which encoding's table a picture starts with (see LineStyles.cpp for why
// there are two).
enum class LineStyleTable { Binary, ClearText };

// Puts the table's styles into the drawing data's line styles from index 0 on.
void InstallLineStyles(lm2d::DrawingData& drawing, LineStyleTable table);

// Binary LINE TYPE or EDGE TYPE -> index into the binary table; types not
// listed draw solid. The clear-text reader stores the type as written.
int BinaryLineStyleIndex(int lineType);

}  // namespace cgm
