#pragma once
// A file descriptor closed when its owner goes: every early return of a
// function that opened it closes it.

#include <unistd.h>
#include <utility>

namespace lumora {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : Fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : Fd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }
    // The descriptor, no longer owned.
    int Release() { return std::exchange(Fd, -1); }
    // Closes the one held (its error is lost) and holds `fd`.
    void Reset(int fd = -1) {
        if (Fd >= 0) ::close(Fd);
        Fd = fd;
    }

private:
    int Fd;
};

}  // namespace lumora
