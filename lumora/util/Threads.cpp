#include "util/Threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumora {

// errno is kept: a caller holds the signals around a call whose errno it reads.
SignalsHeld::SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    int saved = errno;
    pthread_sigmask(SIG_BLOCK, &all, &Old);
    errno = saved;
}

SignalsHeld::SignalsHeld(std::initializer_list<int> signals) {
    sigset_t some;
    sigemptyset(&some);
    for (int s : signals) sigaddset(&some, s);
    int saved = errno;
    pthread_sigmask(SIG_BLOCK, &some, &Old);
    errno = saved;
}

SignalsHeld::~SignalsHeld() {
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    errno = saved;
}

unsigned ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

void ParallelFor(size_t count, unsigned threads, const std::function<bool(size_t index)>& body) {
    std::atomic<size_t> next(0);
    std::atomic<bool> stop(false);
    // What a body threw on another thread (memory that ran out) is thrown
    // again here, after every thread has ended.
    std::mutex lock;
    std::exception_ptr thrown;
    auto work = [&]() {
        try {
            for (size_t i; !stop && (i = next++) < count;)
                if (!body(i)) stop = true;
        } catch (...) {
            std::lock_guard<std::mutex> hold(lock);
            if (!thrown) thrown = std::current_exception();
            stop = true;
        }
    };
    unsigned n = static_cast<unsigned>(std::min<size_t>(threads, count));
    if (n <= 1) {
        work();
    } else {
        std::vector<std::thread> started;
        {
            SignalsHeld held;
            // A thread that cannot be started (ulimit -u) leaves the work to
            // those that could, and to this one.
            try {
                for (unsigned k = 0; k < n; ++k) started.emplace_back(work);
            } catch (const std::system_error&) {
            }
        }
        if (started.empty()) work();
        for (std::thread& t : started) t.join();
    }
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace lumora
