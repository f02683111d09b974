#include "hosting/InputFile.h"

#include "output/OutputTarget.h"
#include "util/Descriptor.h"
#include "du/FileReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

std::string TempFolder() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

}  // namespace

bool InputFile::Open(const std::string& argument, uint64_t streamLimit) {
    bool standardInput = argument == "-";
    Display = standardInput ? "standard input" : argument;
    Descriptor fd(standardInput ? dup(0) : open(argument.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        Why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        Why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        Why = std::strerror(EISDIR);
        return false;
    }
    if (S_ISREG(st.st_mode) && !standardInput) {
        Local = argument;
        Plain = true;
        Bytes = static_cast<uint64_t>(st.st_size);
        Dev = st.st_dev;
        Ino = st.st_ino;
        return true;
    }
    // A pipe, a device, or standard input (even when it is a file: its
    // position is the caller's): read it once.
    return Spool(fd.Get(), streamLimit);
}

// The folder's name carries the process id, so that a batch's parent can
// find what a worker that died left behind.
std::string InputFile::SpoolFolderPrefix(pid_t pid) { return TempFolder() + "/lumora-" + std::to_string(pid) + "-"; }

bool InputFile::Spool(int fd, uint64_t limit) {
    std::string folder = SpoolFolderPrefix(getpid()) + "XXXXXX";
    int out = -1;
    {
        SignalsHeld held;  // keeps errno
        if (mkdtemp(&folder[0])) {
            CopyFolder.Hold(folder, true);
            out = open((folder + "/input").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (out >= 0) Copy.Hold(folder + "/input");
        }
    }
    if (out < 0) {
        Why = std::string("cannot make a temporary copy: ") + std::strerror(errno);
        return false;
    }
    bool ok = SpoolInto(fd, out, limit);
    if (close(out) != 0 && ok) {
        Why = std::string("cannot make a temporary copy: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) return false;
    Local = Copy.Path();
    return true;
}

bool InputFile::SpoolInto(int fd, int out, uint64_t limit) {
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
        total += static_cast<uint64_t>(n);
        if (total > limit) {
            Why = "more than " + std::to_string(limit >> 20) + " MiB from a stream; give it as a file";
            return false;
        }
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            Why = std::string("cannot make a temporary copy: ") + std::strerror(errno);
            return false;
        }
    }
    Bytes = total;
    return true;
}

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
    if (!got) return gzip ? "empty or broken gzip data" : Bytes == 0 ? "empty file" : "blank file";
    if (b == 'B') return std::string();
    if (b == 0x00) {
        // As the plug-in tells: zero bytes to the end are no binary metafile.
        while ((got = reader.Read1Byte(&b)) && b == 0x00) {
        }
        if (got) return std::string();
    }
    return gzip ? "gzip data that is not CGM" : "not a CGM file";
}

}  // namespace lumora
