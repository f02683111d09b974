#pragma once

#include <cstdio>
#include <unistd.h>

namespace lumora {

class StdoutToStderr {
public:
    StdoutToStderr() {
        std::fflush(stdout);
        Saved = dup(1);
        if (Saved >= 0) dup2(2, 1);
    }
    ~StdoutToStderr() {
        std::fflush(stdout);
        if (Saved >= 0) {
            dup2(Saved, 1);
            close(Saved);
        }
    }
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;

private:
    int Saved = -1;
};

template <class F>
auto WithStdoutOnStderr(F&& f) -> decltype(f()) {
    StdoutToStderr guard;
    return f();
}

}  // namespace lumora
