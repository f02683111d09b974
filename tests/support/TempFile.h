#pragma once
// Temporary files and folders in the temporary folder ($TMPDIR, else /tmp),
// removed with the object: the one temporary-file helper of the tests and
// the fuzz targets. It needs no test framework: a file or folder that cannot
// be made or written throws std::runtime_error, which fails the test.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace cgmtest {

inline std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Replaces what `path` holds with `size` bytes; false when it cannot.
inline bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// Bytes of any container with data() and size() of bytes, as a string.
template <class ByteContainer>
std::string AsString(const ByteContainer& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class TempFile {
public:
    // suffix: kept at the end of the name (".cgm.gz" where a reader looks at it).
    explicit TempFile(const std::string& data = std::string(), const std::string& suffix = std::string()) {
        std::string name = TempFolder() + "/lumoratestXXXXXX" + suffix;
        const int fd = mkstemps(&name[0], static_cast<int>(suffix.size()));
        if (fd < 0) throw std::runtime_error("cannot make a temporary file in " + TempFolder());
        close(fd);
        Path = name;
        if (!Rewrite(data.data(), data.size())) {
            std::remove(Path.c_str());
            throw std::runtime_error("cannot write the temporary file " + Path);
        }
    }
    template <class ByteContainer, class = decltype(std::declval<ByteContainer>().data())>
    explicit TempFile(const ByteContainer& bytes, const std::string& suffix = std::string())
        : TempFile(AsString(bytes), suffix) {}
    ~TempFile() { std::remove(Path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Replaces the file's content; false when it cannot be written.
    bool Rewrite(const void* data, size_t size) const { return WriteFileBytes(Path, data, size); }

    std::string Path;
};

// A folder of its own, removed with everything in it: for tests that need
// names of their choosing, files that must not exist, or a program's output.
class TempDir {
public:
    TempDir() {
        std::string name = TempFolder() + "/lumoratestXXXXXX";
        if (!mkdtemp(&name[0])) throw std::runtime_error("cannot make a temporary folder in " + TempFolder());
        Path = name;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }

    // Writes bytes to a new file of the folder and returns its path.
    std::string Write(const std::string& name, const std::string& data) const {
        const std::string path = File(name);
        if (!WriteFileBytes(path, data.data(), data.size())) throw std::runtime_error("cannot write " + path);
        return path;
    }
    template <class ByteContainer, class = decltype(std::declval<ByteContainer>().data())>
    std::string Write(const std::string& name, const ByteContainer& bytes) const {
        return Write(name, AsString(bytes));
    }

    std::string Path;
};

}  // namespace cgmtest
