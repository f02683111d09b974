/*
 * Turns a command-line argument into a local path that can be opened again as often as needed. A
 * named regular file is used where it is; pipes, devices and standard input are first copied to a
 * temporary file by Spool. Open must succeed before NotCgmReason, which reads the start of that
 * local file. Failures of Open and Spool leave their text in Why.
 */
#include "InputFile.h"

#include "du/FileReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// An empty TMPDIR counts as unset.
std::string TempFolder() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

}  // namespace

bool InputFile::Open(const std::string& argument, uint64_t streamLimit) {
    bool standardInput = argument == "-";
    Display = standardInput ? "standard input" : argument;
    // Standard input is duplicated so that the close calls below leave descriptor 0 open.
    int fd = standardInput ? dup(0) : open(argument.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        Why = std::strerror(errno);
        close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        Why = std::strerror(EISDIR);
        close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && !standardInput) {
        close(fd);
        Local = argument;
        Plain = true;
        Bytes = static_cast<uint64_t>(st.st_size);
        Dev = st.st_dev;
        Ino = st.st_ino;
        return true;
    }
    // A pipe, a device, or standard input (even when it is a file: its
    // position is the caller's): read it once.
    bool ok = Spool(fd, streamLimit);
    close(fd);
    return ok;
}

// Copies the stream until its end; exactly limit bytes still pass, one more fails.
bool InputFile::Spool(int fd, uint64_t limit) {
    if (!Copy.Create(TempFolder() + "/lumora-input-XXXXXX")) {
        Why = std::string("cannot make a temporary copy: ") + std::strerror(errno);
        return false;
    }
    // Static to keep 64 KiB off the stack; all calls share it, so they must not overlap.
    static char buffer[1 << 16];
    uint64_t total = 0;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        // Counted before writing, so the chunk that crosses the limit is not stored.
        total += static_cast<uint64_t>(n);
        if (total > limit) {
            Why = "more than " + std::to_string(limit >> 20) + " MiB from a stream; give it as a file";
            return false;
        }
        // write may take less than asked: of 65536 bytes it may take 40000, and the next turn
        // sends the other 25536.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(Copy.Descriptor(), buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                Why = std::string("cannot make a temporary copy: ") + std::strerror(w < 0 ? errno : ENOSPC);
                return false;
            }
            done += w;
        }
    }
    if (!Copy.Close()) {
        Why = std::string("cannot make a temporary copy: ") + std::strerror(errno);
        return false;
    }
    Local = Copy.Path();
    Bytes = total;
    return true;
}

// An empty result means the first byte that is not a space could begin a CGM file. The first pass
// reads raw bytes to find the gzip signature 1F 8B; the file is then reopened because that test
// used up its first bytes.
std::string InputFile::NotCgmReason() const {
    du::FileReader reader;
    if (!reader.Open(Local.c_str(), 0, 8192)) return std::strerror(errno ? errno : EIO);
    unsigned char b = 0;
    bool gzip = reader.Read1Byte(&b) && b == 0x1F && reader.Read1Byte(&b) && b == 0x8B;
    reader.Close();
    if (!reader.Open(Local.c_str(), 0, 8192)) return std::strerror(errno ? errno : EIO);
    if (gzip && !reader.StartCompressedSection()) return "unreadable gzip data";
    bool got;
    while ((got = reader.Read1Byte(&b)) && b == 0x20) {
    }
    // Nothing but spaces, or nothing at all, was read; Bytes tells an empty file from a blank one.
    if (!got) return gzip ? "empty or broken gzip data" : Bytes == 0 ? "empty file" : "blank file";
    if (b == 0x00 || b == 'B') return std::string();
    return gzip ? "gzip data that is not CGM" : "not a CGM file";
}

}  // namespace lumora
