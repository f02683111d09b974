#pragma once
// Buffered file input with optional gzip inflation of the rest of the file.
//
// Read1Byte is the parsers' hot path: an inline buffer access that refills the
// buffer (8192 bytes by default) only when it runs dry. After
// StartCompressedSection every read delivers the inflated rest of the file,
// inflated chunk by chunk as it is read (the file is never inflated whole).

#include "du/Symbol.h"
#include "lmkutils/Export.h"

#include <cstddef>
#include <cstdint>

namespace du {

// What the reads of one opened file met, handed to the report sink when the
// reader is closed: how a truncated or damaged file shows to whoever reads it,
// without knowing its format.
struct ReadReport {
    uint64_t Delivered = 0;       // bytes delivered (inflated when compressed)
    uint64_t ShortReads = 0;      // reads that got some but not all they asked for
    uint64_t ReadsPastEnd = 0;    // reads that found nothing left
    uint64_t Unread = 0;          // bytes left unread at close; 0 when all were read
    bool Compressed = false;      // a compressed section was started
    bool GzipCut = false;         // the compressed stream stops before its end
    bool GzipCorrupt = false;     // the compressed stream holds invalid data
    bool GzipBounded = false;     // the data stopped at InflateLimit
    unsigned char Tail[16] = {};  // the last bytes delivered, oldest first
    unsigned TailSize = 0;
};

// Receives the report of every reader closed while it is installed, with the
// name the file was opened by. With no sink installed nothing is reported.
using ReadReportSink = void (*)(void* context, const char* name, const ReadReport& report);
LMKUTILS_API void SetReadReportSink(ReadReportSink sink, void* context);

class LMKUTILS_API FileReader {
public:
    FileReader();
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // mode 0 is plain reading; bufferSize 0 or less takes 8192.
    bool Open(const char* name, int mode = 0, int bufferSize = 8192);
    bool Open(const Symbol& name, int mode = 0, int bufferSize = 8192);
    void Close();
    bool IsOpen() const { return Fd >= 0; }
    const Symbol& GetFileName() const { return Name; }

    // From the current position on, reads deliver the gzip-inflated data.
    // The data ends early (traced) once it has inflated to more than
    // InflateLimit of the compressed bytes read so far.
    bool StartCompressedSection();
    static uint64_t InflateLimit(uint64_t compressedBytes);

    bool Read1Byte(unsigned char* byte) {
        if (Pos < End) {
            *byte = *Pos++;
            return true;
        }
        return ReadByteSlow(byte);
    }
    bool Read1Byte(unsigned char& byte) { return Read1Byte(&byte); }

    // Reads count 4-byte values as they stand in the file; returns how many
    // were read whole.
    int Read4ByteArray(void* dst, int count);
    // Reads up to n bytes; returns how many were read (less only at the end).
    size_t ReadBytes(void* dst, size_t n);
    // True when n bytes were skipped.
    bool SkipBytes(uint64_t n);
    // True when no byte is left to read.
    bool AtEnd();

    // Bytes delivered so far (after inflation when compressed).
    uint64_t Tell() const { return Delivered + static_cast<uint64_t>(Pos - Start); }

private:
    bool ReadByteSlow(unsigned char* byte);
    bool Refill();
    bool RefillRaw(unsigned char* dst, size_t cap, size_t* got);

    void EndOfData(size_t asked, size_t got);
    void KeepTail(const unsigned char* from, const unsigned char* to);

    int Fd = -1;
    Symbol Name;
    ReadReport Report;
    unsigned char* Buffer = nullptr;  // plain data, or the inflated output
    size_t BufferSize = 0;
    const unsigned char* Start = nullptr;
    const unsigned char* Pos = nullptr;
    const unsigned char* End = nullptr;
    uint64_t Delivered = 0;  // bytes before Start

    struct Inflater;
    Inflater* Z = nullptr;  // set while a compressed section is open
};

}  // namespace du
