#pragma once
// A stand-in for the shared worker pool, with the same interface: each job is
// the lumora program started anew (fork + exec of /proc/self/exe, safe from a
// multithreaded caller) with a time limit, an address-space limit and its
// standard output and error captured. It keeps no warm workers.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lumora {
namespace jobs {

struct WorkerLimits {
    double TimeoutSeconds = 0;    // per job; 0: 600 s
    uint64_t MaxMemoryBytes = 0;  // per job; 0: half the machine's memory, at most 8 GiB
};

struct WorkResult {
    enum class Outcome { Done, Failed, Crashed, TimedOut, OutOfMemory };
    Outcome How = Outcome::Failed;
    int ExitCode = 0;
    std::string Messages;  // standard error, the first 1 MiB
    std::string Output;    // standard output, the first 1 MiB
    double Seconds = 0;
};

class WorkerPool {
public:
    WorkerPool(unsigned workers, WorkerLimits limits);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs one lumora command line and blocks until it ends; at most
    // `workers` run at once, the others wait their turn.
    WorkResult Run(const std::vector<std::string>& args);

private:
    WorkResult RunNow(const std::vector<std::string>& args);

    unsigned Workers;
    WorkerLimits Limits;
    std::string Program;
    std::mutex Lock;
    std::condition_variable Turn;
    unsigned Running = 0;
};

}  // namespace jobs
}  // namespace lumora
