#include "hosting/Damage.h"

#include <cstring>

namespace lumora {

bool DamageReport::IsCgmElement(int cls, int id) {
    // Highest id of each class in ISO 8632:1999 (classes 0 to 9); class 0
    // has no elements 10 to 12.
    static const int kHighest[] = {23, 24, 20, 20, 29, 51, 1, 2, 7, 1};
    if (cls < 0 || cls > 9 || id < 0) return false;
    if (cls == 0 && id >= 10 && id <= 12) return false;
    return id <= kHighest[cls] && (id >= 1 || cls == 0);
}

void DamageReport::OnTrace(const char* area, const char* source, const char* message) {
    (void)source;
    if (!message) return;
    // What the walk found, in the plug-in's words (one line each).
    if (std::strncmp(message, "Damage: ", 8) == 0) {
        const char* what = message + 8;
        if (std::strncmp(what, "the data ends inside an element", 31) == 0)
            TracedEndInsideElement = true;
        else if (std::strncmp(what, "the data ends before END METAFILE", 33) == 0)
            TracedEndedEarly = true;
        else if (std::strncmp(what, "a picture without END PICTURE", 29) == 0)
            ++PicturesWithoutEnd;
        else if (std::strncmp(what, "END METAFILE inside a picture body", 34) == 0)
            ++EndMetafileInBody;
        return;
    }
    // The reader traces elements it does not handle, some of them in every
    // picture: read these lines cheaply.
    if (std::strncmp(message, "Unhandled element in ", 21) == 0) {
        const char* at = std::strstr(message + 21, ": class ");
        if (!at) return;
        // Up to three digits each; anything longer cannot be an element.
        auto number = [](const char*& p, int& value) {
            const char* start = p;
            value = 0;
            while (*p >= '0' && *p <= '9' && p - start < 4) value = value * 10 + (*p++ - '0');
            return p != start;
        };
        const char* p = at + 8;
        int cls = 0, id = 0;
        bool negative = *p == '-';
        if (negative) ++p;
        if (!number(p, cls) || std::strncmp(p, ", id ", 5) != 0) return;
        p += 5;
        bool negativeId = *p == '-';
        if (negativeId) ++p;
        if (!number(p, id)) return;
        if (negative || negativeId || (*p >= '0' && *p <= '9') || !IsCgmElement(cls, id)) ++UnknownElements;
        return;
    }
    if (area && std::strcmp(area, "FileReader") == 0 && std::strstr(message, "inflates beyond")) TracedGzipBound = true;
}

void DamageReport::OnReads(const du::ReadReport& reads) {
    if (HaveReads && reads.Delivered < Reads.Delivered) return;
    Reads = reads;
    HaveReads = true;
}

DamageReport::Findings DamageReport::Find() const {
    Findings f;
    f.GzipCorrupt = Reads.GzipCorrupt;
    f.GzipCut = Reads.GzipCut && !Reads.GzipCorrupt;
    f.GzipBounded = Reads.GzipBounded || TracedGzipBound;
    bool gzipEnd = f.GzipCorrupt || f.GzipCut;
    // Where the data ended is the walk's to say; a gzip stream that ended
    // or stopped first is the one reason given.
    f.EndedInsideElement = TracedEndInsideElement && !gzipEnd && !f.GzipBounded;
    f.EndedEarly = TracedEndedEarly && !gzipEnd && !f.GzipBounded && !f.EndedInsideElement;
    return f;
}

unsigned DamageReport::Count() const {
    Findings f = Find();
    return UnknownElements + PicturesWithoutEnd + EndMetafileInBody + (f.EndedInsideElement ? 1 : 0) +
           (f.EndedEarly ? 1 : 0) + (f.GzipBounded ? 1 : 0) + (f.GzipCut ? 1 : 0) + (f.GzipCorrupt ? 1 : 0);
}

std::string DamageReport::Describe() const {
    Findings f = Find();
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    auto plural = [](unsigned n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (f.GzipCorrupt) add("the gzip stream is corrupt");
    if (f.GzipCut) add("the gzip stream is cut short");
    if (f.GzipBounded) add("the gzip data inflates beyond its bound, the rest is ignored");
    if (f.EndedInsideElement)
        add("the data ends inside an element");
    else if (f.EndedEarly)
        add("the data ends before END METAFILE");
    if (PicturesWithoutEnd)
        add(plural(PicturesWithoutEnd, "picture without END PICTURE", "pictures without END PICTURE"));
    if (EndMetafileInBody) add("END METAFILE inside a picture body");
    if (UnknownElements) add(plural(UnknownElements, "unknown element skipped", "unknown elements skipped"));
    return text;
}

}  // namespace lumora
