#pragma once
// Signs that a file is damaged, from what the load traced (data ending inside
// an element, elements that are no CGM element at all, gzip data inflating
// beyond its bound) and from a look at how the data ends (before END
// METAFILE, pictures without END PICTURE, a gzip stream cut short or
// corrupt), which no trace line tells. The drawing keeps what was read; the
// host only says so.

#include <cstdint>
#include <string>

namespace lumora {

class DamageReport {
public:
    // One trace line of the load, as the trace sink receives it.
    void OnTrace(const char* area, const char* source, const char* message);
    // Reads the data of `path` (inflated when it is gzip) to see how it ends.
    void CheckEnd(const std::string& path);

    // Number of problems found; 0 for a sound file.
    unsigned Count() const;
    // The problems in words, comma separated.
    std::string Describe() const;

    // Whether (class, id) names an element of ISO 8632 (any version).
    static bool IsCgmElement(int elementClass, int elementId);

private:
    unsigned UnknownElements = 0;
    unsigned PicturesWithoutEnd = 0;
    bool EndedInsideElement = false;
    bool EndedEarly = false;  // no END METAFILE
    bool GzipBounded = false;
    bool GzipCut = false;
    bool GzipCorrupt = false;
};

}  // namespace lumora
