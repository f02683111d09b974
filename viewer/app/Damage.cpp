/*
 * Gathers signs that a CGM file is damaged from two sources: trace messages of the reader and a
 * second pass over the file's bytes. That pass inflates gzip data, tells binary from clear text by
 * the first byte that is not a space, and feeds one of two small state machines that look for the
 * end of the metafile. Both sources write to the same counters and flags, which are then summed up
 * as a number and a line of text. Nothing here resets them, and the byte pass reads a flag the
 * traces may set, so traces come first.
 */
#include "Damage.h"

#include "du/FileReader.h"

#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumora {

namespace {

// Walks binary element headers: class, id and parameter length, partitions
// and padding, as the reader frames elements.
class BinaryEnd {
public:
    // False once END METAFILE is met.
    bool Feed(const unsigned char* p, size_t n) {
        size_t i = 0;
        while (i < n) {
            // Parameter bytes are passed over without being looked at. Skip lives in a member, so
            // an element may run on into the next chunk.
            if (Skip > 0) {
                size_t take = n - i < Skip ? n - i : static_cast<size_t>(Skip);
                Skip -= take;
                i += take;
                if (Skip == 0) AfterData();
                continue;
            }
            Held[HeldCount++] = p[i++];
            if (HeldCount < 2) continue;
            HeldCount = 0;
            if (Step == Header) {
                // The header word holds 4 bits of class, 7 of id and 5 of length. The bytes 0x10
                // 0x22 give class 1, id 1, length 2; 0x00 0x40 gives class 0, id 2, which is END
                // METAFILE.
                int cls = Held[0] >> 4, id = ((Held[0] & 0x0F) << 3) | (Held[1] >> 5), length = Held[1] & 0x1F;
                if (cls == 0 && id == 2) {
                    if (InPicture) ++Unfinished;
                    Ended = true;
                    return false;
                }
                // A BEGIN PICTURE while another is open means the earlier one had no END PICTURE,
                // so that one is counted and the new one takes its place.
                if (cls == 0 && id == 3) {
                    if (InPicture) ++Unfinished;
                    InPicture = true;
                }
                if (cls == 0 && id == 5) InPicture = false;
                Total = 0;
                // 31 is not a length but the mark of the long form, where partition words with the
                // real lengths follow.
                if (length == 31) {
                    Step = Partition;
                } else {
                    StartData(length, false);
                }
            } else if (Step == Partition) {
                // The top bit says another partition follows and the other 15 give the length:
                // 0x80 0x10 means 16 bytes and then one more partition word.
                StartData(((Held[0] & 0x7F) << 8) | Held[1], (Held[0] & 0x80) != 0);
            }
        }
        return true;
    }

    bool InsideElement() const { return Step != Header || HeldCount != 0 || Skip != 0; }
    bool Ended = false;
    bool InPicture = false;
    unsigned Unfinished = 0;

private:
    enum StepKind { Header, Partition, Data };

    void StartData(uint64_t length, bool more) {
        More = more;
        Total += length;
        Skip = length;
        Step = Data;
        if (Skip == 0) AfterData();
    }
    void AfterData() {
        if (More) {
            Step = Partition;
            return;
        }
        Step = Header;
        // Feed calls AfterData again once the pad is skipped, so Total is cleared first to keep it
        // from asking for a second pad. Length 3 skips 3 bytes, then 1, and then the next header
        // is read.
        if (Total & 1) {  // the pad byte of an odd length
            Total = 0;
            Skip = 1;
        }
    }

    StepKind Step = Header;
    unsigned char Held[2] = {0, 0};
    int HeldCount = 0;
    uint64_t Skip = 0;
    uint64_t Total = 0;
    bool More = false;
};

// Walks clear-text statements: a keyword, then everything up to ";" or "/",
// past strings and %comments%.
class TextEnd {
public:
    bool Feed(const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // Parameters, strings and comments are most of a file: skip to the
            // next byte that can change the state.
            if (State == Params) {
                while (i < n && !IsParamStop(p[i])) ++i;
            } else if (State == InString || State == Comment) {
                const void* hit = std::memchr(p + i, State == InString ? Quote : '%', n - i);
                i = hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - p) : n;
            }
            if (i == n) break;
            unsigned char c = p[i];
            switch (State) {
                case Between:
                    if (c == '%') {
                        State = Comment;
                        Return = Between;
                    } else if (std::isalnum(c) || c == '_' || c == '$') {
                        Keyword.clear();
                        State = InKeyword;
                        if (!AddToKeyword(c)) return false;
                    }
                    break;
                case InKeyword:
                    if (std::isalnum(c) || c == '_' || c == '$') {
                        if (!AddToKeyword(c)) return false;
                        break;
                    }
                    if (!EndKeyword()) return false;
                    State = Params;
                    [[fallthrough]];  // the character belongs to the parameters
                case Params:
                    if (c == ';' || c == '/')
                        State = Between;
                    else if (c == '\'' || c == '"') {
                        Quote = c;
                        State = InString;
                    } else if (c == '%') {
                        State = Comment;
                        // Comments occur both between statements and within parameters, so Return
                        // remembers which state to go back to.
                        Return = Params;
                    }
                    break;
                case InString:
                    if (c == Quote) State = Params;  // a doubled quote reopens at once
                    break;
                case Comment:
                    if (c == '%') State = Return;
                    break;
            }
        }
        return true;
    }

    // At the end of the data.
    void Finish() {
        if (State == InKeyword) {
            EndKeyword();
            if (Ended) return;
        }
        Inside = State != Between;
    }

    bool Ended = false;
    bool Inside = false;
    bool InPicture = false;
    unsigned Unfinished = 0;

private:
    enum StateKind { Between, InKeyword, Params, InString, Comment };

    static bool IsParamStop(unsigned char c) { return c == ';' || c == '/' || c == '\'' || c == '"' || c == '%'; }

    // Keywords are compared in upper case with '_' and '$' left out, so beg_pic matches BEGPIC.
    // Growth stops at 32 characters, which bounds memory and cannot create a match, as the names
    // compared are far shorter.
    bool AddToKeyword(unsigned char c) {
        if (c == '_' || c == '$') return true;  // not part of a keyword's spelling
        if (Keyword.size() < 32) Keyword.push_back(static_cast<char>(std::toupper(c)));
        return true;
    }
    bool EndKeyword() {
        if (Keyword == "ENDMF") {
            if (InPicture) ++Unfinished;
            Ended = true;
            return false;
        }
        if (Keyword == "BEGPIC") {
            if (InPicture) ++Unfinished;
            InPicture = true;
        } else if (Keyword == "ENDPIC") {
            InPicture = false;
        }
        return true;
    }

    StateKind State = Between, Return = Between;
    unsigned char Quote = 0;
    std::string Keyword;
};

}  // namespace

// Id 0 is an element only in class 0: (0, 0) passes, while (1, 0) and (0, 11) do not. The range
// test on cls has to come before the table lookup.
bool DamageReport::IsCgmElement(int cls, int id) {
    // Highest id of each class in ISO 8632:1999 (classes 0 to 9); class 0
    // has no elements 10 to 12.
    static const int kHighest[] = {23, 24, 20, 20, 29, 51, 1, 2, 7, 1};
    if (cls < 0 || cls > 9 || id < 0) return false;
    if (cls == 0 && id >= 10 && id <= 12) return false;
    return id <= kHighest[cls] && (id >= 1 || cls == 0);
}

// Counts an unhandled element only when its class and id name no element of the standard, so valid
// ones the reader leaves out are not damage: class 4, id 1 is ignored, while class 12, id 3
// counts. Other messages set a flag or are dropped.
void DamageReport::OnTrace(const char* area, const char* source, const char* message) {
    if (!message) return;
    // The reader traces two of these for every picture: read them cheaply.
    if (std::strncmp(message, "Unhandled element in ", 21) == 0) {
        const char* at = std::strstr(message + 21, ": class ");
        if (!at) return;
        // Up to three digits each; anything longer cannot be an element.
        auto number = [](const char*& p, int& value) {
            // Stops after four digits, so value cannot overflow. A fifth digit stays at p: after
            // the class it fails the match of ", id ", after the id it makes the element count as
            // unknown.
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
    if (std::strstr(message, "Unexpected EOF while reading")) {
        EndedInsideElement = true;
        return;
    }
    if (area && std::strcmp(area, "FileReader") == 0 && std::strstr(message, "inflates beyond")) GzipBounded = true;
}

// A file that cannot be opened or yields no bytes leaves the report as it was. Otherwise the data
// is walked towards its end marker, and the flags are set from how the walk stopped.
void DamageReport::CheckEnd(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    fstat(fd, &st);
    std::vector<unsigned char> in(1 << 16), out(1 << 16);
    auto readSome = [&](unsigned char* to, size_t cap) -> ssize_t {
        for (;;) {
            ssize_t n = read(fd, to, cap);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    };
    ssize_t got = readSome(in.data(), in.size());
    if (got <= 0) {
        close(fd);
        return;
    }
    bool gzip = got >= 2 && in[0] == 0x1F && in[1] == 0x8B;
    z_stream z{};
    if (gzip && inflateInit2(&z, 15 + 32) != Z_OK) {
        close(fd);
        return;
    }
    uint64_t limit = du::FileReader::InflateLimit(static_cast<uint64_t>(st.st_size > 0 ? st.st_size : 0));
    uint64_t inflated = 0;
    int kind = -1;  // 0 binary, 1 text, decided by the first byte that is not a space
    BinaryEnd binary;
    TextEnd text;
    bool stopped = false, streamEnded = false, fileEnded = false;
    auto feed = [&](const unsigned char* p, size_t n) {
        size_t i = 0;
        if (kind < 0) {
            while (i < n && p[i] == 0x20) ++i;
            if (i == n) return;
            // A binary metafile opens with a BEGIN METAFILE header, class 0 and id 1, whose first
            // byte is 0x00. The choice is kept for all later chunks.
            kind = p[i] == 0x00 ? 0 : 1;
        }
        stopped = kind == 0 ? !binary.Feed(p + i, n - i) : !text.Feed(p + i, n - i);
    };
    if (!gzip) {
        feed(in.data(), static_cast<size_t>(got));
        while (!stopped && (got = readSome(in.data(), in.size())) > 0) feed(in.data(), static_cast<size_t>(got));
    } else {
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(got);
        while (!stopped && !streamEnded) {
            if (z.avail_in == 0 && !fileEnded) {
                got = readSome(in.data(), in.size());
                if (got > 0) {
                    z.next_in = in.data();
                    z.avail_in = static_cast<uInt>(got);
                } else {
                    fileEnded = true;
                }
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            // Kept to tell whether inflate made progress. Z_BUF_ERROR alone is not fatal; the
            // stream counts as cut only when a round neither uses input nor yields output.
            uInt before = z.avail_in;
            int rc = inflate(&z, Z_NO_FLUSH);
            size_t produced = out.size() - z.avail_out;
            inflated += produced;
            feed(out.data(), produced);
            if (rc == Z_STREAM_END) {
                streamEnded = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                GzipCorrupt = true;
                break;
            } else if (produced == 0 && z.avail_in == before && (fileEnded || z.avail_in > 0)) {
                GzipCut = true;
                break;
            }
            if (inflated > limit) {
                GzipBounded = true;  // the reader stops here too
                break;
            }
        }
        inflateEnd(&z);
    }
    close(fd);
    if (kind < 0) return;
    // The end marker was found, so bytes after it are ignored and only unclosed pictures are
    // counted.
    if (stopped) {
        PicturesWithoutEnd += kind == 0 ? binary.Unfinished : text.Unfinished;
        return;
    }
    // Where the bound cut the data off says nothing about the file's own ending, so neither the
    // ending nor open pictures are judged. The flag may also come from OnTrace.
    if (GzipBounded) return;
    if (kind == 1) text.Finish();  // ENDMF may end the data without ";"
    PicturesWithoutEnd += kind == 0 ? binary.Unfinished : text.Unfinished;
    if (kind == 1 && text.Ended) return;
    bool inside = kind == 0 ? binary.InsideElement() : text.Inside;
    // The gzip flag already accounts for the missing end; going on would count one fault twice.
    if (GzipCut || GzipCorrupt) return;
    if (inside)
        EndedInsideElement = true;
    else
        EndedEarly = true;
}

// Each flag adds one however often it was set, while the two counters add their full value.
// EndedEarly gives way to EndedInsideElement, as in Describe. Two unknown elements, one open
// picture and a cut stream make 4.
unsigned DamageReport::Count() const {
    return UnknownElements + PicturesWithoutEnd + (EndedInsideElement ? 1 : 0) +
           (EndedEarly && !EndedInsideElement ? 1 : 0) + (GzipBounded ? 1 : 0) + (GzipCut ? 1 : 0) +
           (GzipCorrupt ? 1 : 0);
}

// Empty when nothing was found. Parts run from the gzip layer to the end of the data and then the
// counts, for example "the gzip stream is cut short, 2 unknown elements skipped".
std::string DamageReport::Describe() const {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    auto plural = [](unsigned n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (GzipCorrupt) add("the gzip stream is corrupt");
    if (GzipCut) add("the gzip stream is cut short");
    if (GzipBounded) add("the gzip data inflates beyond its bound, the rest is ignored");
    if (EndedInsideElement)
        add("the data ends inside an element");
    else if (EndedEarly)
        add("the data ends before END METAFILE");
    if (PicturesWithoutEnd)
        add(plural(PicturesWithoutEnd, "picture without END PICTURE", "pictures without END PICTURE"));
    if (UnknownElements) add(plural(UnknownElements, "unknown element skipped", "unknown elements skipped"));
    return text;
}

}  // namespace lumora
