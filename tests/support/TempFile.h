#pragma once
// A file in the temporary folder ($TMPDIR, else /tmp) holding the given
// bytes, removed with the object. The one temporary-file helper of the tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

namespace cgmtest {

class TempFile {
public:
    // suffix: kept at the end of the name (".cgm.gz" where a reader looks at it).
    explicit TempFile(const std::string& data = std::string(), const std::string& suffix = std::string()) {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir && *dir ? dir : "/tmp") + "/lumoratestXXXXXX" + suffix;
        int fd = mkstemps(&name[0], static_cast<int>(suffix.size()));
        EXPECT_GE(fd, 0) << "cannot make a temporary file";
        if (fd >= 0) {
            size_t done = 0;
            while (done < data.size()) {
                ssize_t n = write(fd, data.data() + done, data.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            EXPECT_EQ(done, data.size());
            close(fd);
        }
        Path = name;
    }
    template <class ByteContainer, class = decltype(std::declval<ByteContainer>().data())>
    explicit TempFile(const ByteContainer& bytes, const std::string& suffix = std::string())
        : TempFile(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), suffix) {}
    ~TempFile() { std::remove(Path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string Path;
};

}  // namespace cgmtest
