#pragma once
// What the binary parser keeps between raster elements.

struct RasterState {};
