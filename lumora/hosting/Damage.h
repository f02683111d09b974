#pragma once
// Signs that a file is damaged, gathered during the load itself: the
// plug-in's trace lines (its walk's "Damage: " lines: the data ending inside
// an element or before END METAFILE, pictures without END PICTURE, END
// METAFILE inside a picture body; and elements that are no CGM element) and
// what the gzip reads met (a stream cut short, corrupt or inflating beyond
// its bound). The drawing keeps what
// was read; the host only says so.

#include "du/FileReader.h"

#include <cstdint>
#include <string>

namespace lumora {

class DamageReport {
public:
    // One trace line of the load, as the trace sink receives it.
    void OnTrace(const char* area, const char* source, const char* message);
    // The report of one reader of the loaded file. The plug-in opens the file
    // several times (to tell gzip and the encoding); the reader that
    // delivered the most bytes is the one that read the drawing.
    void OnReads(const du::ReadReport& reads);

    // Number of problems found; 0 for a sound file.
    unsigned Count() const;
    // The problems in words, comma separated.
    std::string Describe() const;

    // Whether (class, id) names an element of ISO 8632 (any version).
    static bool IsCgmElement(int elementClass, int elementId);

private:
    struct Findings {
        bool GzipCorrupt = false, GzipCut = false, GzipBounded = false;
        bool EndedInsideElement = false, EndedEarly = false;
    };
    Findings Find() const;

    unsigned UnknownElements = 0;
    unsigned PicturesWithoutEnd = 0;
    unsigned EndMetafileInBody = 0;
    bool TracedEndInsideElement = false;
    bool TracedEndedEarly = false;
    bool TracedGzipBound = false;
    bool HaveReads = false;
    du::ReadReport Reads;
};

}  // namespace lumora
