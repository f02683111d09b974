#include "hosting/Damage.h"

#include <cctype>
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
    if (!message) return;
    // The reader traces elements it does not handle, some of them in every
    // picture: read these lines cheaply.
    if (std::strncmp(message, "Unhandled element in ", 21) == 0) {
        const char* stage = message + 21;
        const char* at = std::strstr(stage, ": class ");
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
        if (negative || negativeId || (*p >= '0' && *p <= '9') || !IsCgmElement(cls, id)) {
            ++UnknownElements;
            return;
        }
        // END METAFILE (0, 2) or BEGIN PICTURE (0, 3) where a picture body
        // goes on: the picture had no END PICTURE.
        bool inBody = at - stage == 8 && std::strncmp(stage, "pic body", 8) == 0;
        if (cls == 0 && (id == 2 || id == 3) && inBody) ++PicturesWithoutEnd;
        if (cls == 0 && id == 2) MetafileEnded = true;
        return;
    }
    if (std::strstr(message, "Unexpected EOF while reading")) {
        TracedEndInsideElement = true;
        return;
    }
    if (area && std::strcmp(area, "FileReader") == 0 && std::strstr(message, "inflates beyond")) TracedGzipBound = true;
}

void DamageReport::OnReads(const du::ReadReport& reads) {
    if (HaveReads && reads.Delivered < Reads.Delivered) return;
    Reads = reads;
    HaveReads = true;
}

namespace {

// Whether the data delivered ends with the clear-text keyword ENDMF without
// its ";": the clear-text reader then reads on to find the end of the name.
bool EndsWithEndMetafileName(const du::ReadReport& reads) {
    const unsigned char* p = reads.Tail + reads.TailSize;
    const unsigned char* begin = reads.Tail;
    while (p > begin && (p[-1] == ' ' || (p[-1] >= 8 && p[-1] <= 13))) --p;
    const char* want = "FMDNE";  // spelt backwards; "_" and "$" count for nothing
    while (*want && p > begin) {
        unsigned char c = *--p;
        if (c == '_' || c == '$') continue;
        if ((c & ~0x20u) != static_cast<unsigned char>(*want)) return false;
        ++want;
    }
    if (*want) return false;
    unsigned char before = p > begin ? p[-1] : ' ';
    return !std::isalnum(before) && before != '_' && before != '$';
}

}  // namespace

DamageReport::Findings DamageReport::Find() const {
    Findings f;
    f.GzipCorrupt = Reads.GzipCorrupt;
    f.GzipCut = Reads.GzipCut && !Reads.GzipCorrupt;
    f.GzipBounded = Reads.GzipBounded || TracedGzipBound;
    bool gzipEnd = f.GzipCorrupt || f.GzipCut;
    // A read that got part of what it asked for was inside something; the
    // readers trace the elements they were inside.
    f.EndedInsideElement = TracedEndInsideElement || (Reads.ShortReads > 0 && !gzipEnd);
    // The reader stops at END METAFILE: reading on to the end of the data
    // means it never came, unless the gzip data ended first. Bytes left
    // unread tell nothing: block padding after END METAFILE is common.
    f.EndedEarly = Reads.ReadsPastEnd > 0 && !MetafileEnded && !gzipEnd && !f.GzipBounded && !f.EndedInsideElement &&
                   !EndsWithEndMetafileName(Reads);
    return f;
}

unsigned DamageReport::Count() const {
    Findings f = Find();
    return UnknownElements + PicturesWithoutEnd + (f.EndedInsideElement ? 1 : 0) + (f.EndedEarly ? 1 : 0) +
           (f.GzipBounded ? 1 : 0) + (f.GzipCut ? 1 : 0) + (f.GzipCorrupt ? 1 : 0);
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
    if (UnknownElements) add(plural(UnknownElements, "unknown element skipped", "unknown elements skipped"));
    return text;
}

}  // namespace lumora
