#pragma once
// The pages, styles and scripts of lumora serve, built into the program from
// the files of serve/web/ (see EmbedAssets.cmake).

#include <cstddef>

namespace lumora {

struct ServeAsset {
    const char* Name;  // file name under serve/web/; null ends the table
    const char* Type;  // its media type
    const unsigned char* Data;
    size_t Size;
};

// The table, ended by an entry without a name.
const ServeAsset* ServeAssets();
const ServeAsset* FindServeAsset(const char* name);

}  // namespace lumora
