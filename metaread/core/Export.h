#pragma once
// Symbols of libmetaread that the host may call; everything else is hidden.
#define METAREAD_API __attribute__((visibility("default")))
