#include "du/FileReader.h"

#include "dp/LMTracer.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace du {

struct FileReader::Inflater {
    z_stream Stream{};
    unsigned char* Input = nullptr;  // compressed bytes read from the file
    size_t InputSize = 0;
    uint64_t Compressed = 0;  // compressed bytes: the rest of the file, or what was read of it if more
    uint64_t ReadSoFar = 0;   // compressed bytes read from the file
    uint64_t Inflated = 0;    // bytes delivered by the inflater so far
    bool FileEnded = false;
    bool StreamEnded = false;  // end of the gzip stream, or an error in it
};

namespace {
// Deflate expands up to about 1032 times; real metafiles compress 1 to 30
// times (blank rasters locally far more, which the whole file's size
// absorbs). Data that inflates beyond this ratio of the whole compressed rest
// of the file is a decompression bomb: the stream ends there, so that what a
// reader builds stays proportional to the file. The figures keep a 10 KB file
// under 1 MB of data, which no element kind can turn into 64 MB of drawing.
constexpr uint64_t kInflateFloor = uint64_t(256) << 10;
constexpr uint64_t kInflateRatio = 64;
}  // namespace

namespace {
ReadReportSink ReportSink = nullptr;
void* ReportContext = nullptr;

// Bytes of the open file after its current offset; 0 when that is unknown (not
// a regular file).
uint64_t FileBytesAfter(int fd) {
    struct stat st;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || at < 0 || st.st_size < at) return 0;
    return static_cast<uint64_t>(st.st_size - at);
}
}  // namespace

void SetReadReportSink(ReadReportSink sink, void* context) {
    ReportSink = sink;
    ReportContext = context;
}

uint64_t FileReader::InflateLimit(uint64_t compressed) { return kInflateFloor + kInflateRatio * compressed; }

FileReader::FileReader() = default;

FileReader::~FileReader() { Close(); }

bool FileReader::Open(const Symbol& name, int mode, int bufferSize) { return Open(name.c_str(), mode, bufferSize); }

bool FileReader::Open(const char* name, int mode, int bufferSize) {
    Close();
    if (!name || mode != 0) return false;
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Fd = fd;
    Name = Symbol(name);
    BufferSize = bufferSize > 0 ? static_cast<size_t>(bufferSize) : 8192;
    Buffer = new unsigned char[BufferSize];
    Start = Pos = End = Buffer;
    Delivered = 0;
    Report = ReadReport();
    return true;
}

void FileReader::Close() {
    if (Fd >= 0 && ReportSink) {
        Report.Delivered = Tell();
        // Buffered bytes not yet taken, compressed input not yet inflated,
        // and what the file holds beyond: inflated and compressed bytes
        // mixed, which is right where it matters, at zero.
        Report.Unread = static_cast<uint64_t>(End - Pos) + FileBytesAfter(Fd);
        if (Z) Report.Unread += Z->Stream.avail_in;
        KeepTail(Start, Pos);
        ReportSink(ReportContext, Name.c_str(), Report);
    }
    if (Z) {
        inflateEnd(&Z->Stream);
        delete[] Z->Input;
        delete Z;
        Z = nullptr;
    }
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    delete[] Buffer;
    Buffer = nullptr;
    Start = Pos = End = nullptr;
    Delivered = 0;
    Name = Symbol();
}

bool FileReader::RefillRaw(unsigned char* dst, size_t cap, size_t* got) {
    *got = 0;
    if (Fd < 0) return false;
    for (;;) {
        ssize_t n = ::read(Fd, dst, cap);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        *got = static_cast<size_t>(n);
        return true;
    }
}

bool FileReader::StartCompressedSection() {
    if (Fd < 0 || Z) return false;
    auto* z = new Inflater;
    z->InputSize = BufferSize;
    z->Input = new unsigned char[BufferSize];
    // What is still buffered is the start of the compressed data.
    size_t pending = static_cast<size_t>(End - Pos);
    std::memcpy(z->Input, Pos, pending);
    z->Stream.next_in = z->Input;
    z->Stream.avail_in = static_cast<uInt>(pending);
    struct stat st;
    off_t at = ::lseek(Fd, 0, SEEK_CUR);
    if (::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size >= at)
        z->Compressed = static_cast<uint64_t>(st.st_size - at);
    z->Compressed += pending;
    z->ReadSoFar = pending;
    if (inflateInit2(&z->Stream, 15 + 32) != Z_OK) {  // zlib or gzip header
        delete[] z->Input;
        delete z;
        return false;
    }
    Z = z;
    Report.Compressed = true;
    Report.TailSize = 0;
    Delivered = 0;  // offsets count inflated bytes from here on
    Start = Pos = End = Buffer;
    return true;
}

void FileReader::KeepTail(const unsigned char* from, const unsigned char* to) {
    constexpr size_t kTail = sizeof Report.Tail;
    size_t n = static_cast<size_t>(to - from);
    if (n >= kTail) {
        std::memcpy(Report.Tail, to - kTail, kTail);
        Report.TailSize = kTail;
        return;
    }
    size_t keep = Report.TailSize + n > kTail ? kTail - n : Report.TailSize;
    std::memmove(Report.Tail, Report.Tail + Report.TailSize - keep, keep);
    std::memcpy(Report.Tail + keep, from, n);
    Report.TailSize = static_cast<unsigned>(keep + n);
}

bool FileReader::Refill() {
    if (Fd < 0) return false;
    KeepTail(Start, End);  // all of it was delivered: Refill comes when Pos reaches End
    Delivered += static_cast<uint64_t>(End - Start);
    Start = Pos = End = Buffer;
    if (!Z) {
        size_t got = 0;
        if (!RefillRaw(Buffer, BufferSize, &got)) return false;
        End = Buffer + got;
        return true;
    }
    Inflater& z = *Z;
    if (z.StreamEnded) return false;
    z.Stream.next_out = Buffer;
    z.Stream.avail_out = static_cast<uInt>(BufferSize);
    // Each pass either consumes input, produces output or ends the data.
    while (z.Stream.avail_out == BufferSize) {
        if (z.Stream.avail_in == 0 && !z.FileEnded) {
            size_t got = 0;
            if (RefillRaw(z.Input, z.InputSize, &got)) {
                z.Stream.next_in = z.Input;
                z.Stream.avail_in = static_cast<uInt>(got);
                z.ReadSoFar += got;
                if (z.ReadSoFar > z.Compressed) z.Compressed = z.ReadSoFar;  // a growing file or a pipe
            } else {
                z.FileEnded = true;
            }
        }
        uInt inBefore = z.Stream.avail_in;
        int rc = inflate(&z.Stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            z.StreamEnded = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            z.StreamEnded = true;
            Report.GzipCorrupt = true;
            break;
        }
        bool progressed = z.Stream.avail_in != inBefore || z.Stream.avail_out != BufferSize;
        if (!progressed) {
            // Input was there (or the file has ended) and inflate could not
            // use it: a truncated or stuck stream. What came out stands.
            z.StreamEnded = true;
            Report.GzipCut = true;
            break;
        }
    }
    End = Buffer + (BufferSize - z.Stream.avail_out);
    z.Inflated += static_cast<uint64_t>(End - Buffer);
    if (!z.StreamEnded && z.Inflated > InflateLimit(z.Compressed)) {
        z.StreamEnded = true;
        Report.GzipBounded = true;
        dp::LMTracer("FileReader", Name.c_str())(
            "compressed data inflates beyond %llu times its size; the rest is ignored\n",
            static_cast<unsigned long long>(kInflateRatio));
    }
    return End > Pos;
}

void FileReader::EndOfData(size_t asked, size_t got) {
    if (got > 0)
        ++Report.ShortReads;
    else if (asked > 0)
        ++Report.ReadsPastEnd;
}

bool FileReader::ReadByteSlow(unsigned char* byte) {
    if (!Refill()) {
        EndOfData(1, 0);
        return false;
    }
    *byte = *Pos++;
    return true;
}

size_t FileReader::ReadBytes(void* dst, size_t n) {
    auto* out = static_cast<unsigned char*>(dst);
    size_t done = 0;
    while (done < n) {
        if (Pos == End && !Refill()) break;
        size_t take = static_cast<size_t>(End - Pos);
        if (take > n - done) take = n - done;
        std::memcpy(out + done, Pos, take);
        Pos += take;
        done += take;
    }
    if (done < n) EndOfData(n, done);
    return done;
}

int FileReader::Read4ByteArray(void* dst, int count) {
    if (count <= 0) return 0;
    auto* out = static_cast<unsigned char*>(dst);
    int read = 0;
    for (; read < count; ++read) {
        if (ReadBytes(out + 4 * static_cast<size_t>(read), 4) != 4) break;
    }
    return read;
}

bool FileReader::SkipBytes(uint64_t n) {
    bool any = false;
    while (n > 0) {
        if (Pos == End && !Refill()) {
            EndOfData(1, any ? 1 : 0);
            return false;
        }
        any = true;
        uint64_t avail = static_cast<uint64_t>(End - Pos);
        uint64_t take = avail < n ? avail : n;
        Pos += take;
        n -= take;
    }
    return true;
}

bool FileReader::AtEnd() { return Pos == End && !Refill(); }

}  // namespace du
