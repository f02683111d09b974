#pragma once
// Threads and signals: the processors this process may run on, and signals
// held back while a critical step runs or while threads are started (a
// thread inherits the mask it starts with, so that the handlers run on the
// thread that started it).

#include <csignal>
#include <cstddef>
#include <functional>
#include <initializer_list>

namespace lumora {

// Holds signals back while it lives: every signal, or the ones named.
class SignalsHeld {
public:
    SignalsHeld();
    explicit SignalsHeld(std::initializer_list<int> signals);
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t Old;
};

// The processors this process may run on (its affinity), at least 1.
unsigned ProcessorCount();

// Calls body(i) for every i below `count`, on `threads` threads at the most
// (on the caller's thread alone for one), each taking the next index left;
// once a call returns false no further index is handed out. The threads
// start with every signal held, so that the handlers run on the caller's
// thread. Returns when every call has returned.
void ParallelFor(size_t count, unsigned threads, const std::function<bool(size_t index)>& body);

}  // namespace lumora
