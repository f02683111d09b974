#pragma once
// Warm lumora processes that run command lines one after another.
//
// A worker is the lumora program started once (posix_spawn of the program
// with the hidden command kWorkerCommand, so that a multithreaded caller may
// start one safely). It loads the convert module at start and then runs jobs
// received on a socket, one at a time, through the same command code as the
// command line. The caller's thread that runs a job watches it: the job's
// standard output and error come back through pipes of their own; a worker
// that dies, passes the timeout or its memory limit is killed and replaced,
// and the job reports why.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumora {

struct WorkerLimits {
    double TimeoutSeconds = 0;    // per job; 0: kDefaultTimeoutSeconds
    uint64_t MaxMemoryBytes = 0;  // per worker; 0: DefaultMemoryLimit(workers)
    // What a job's standard output keeps (a dump's JSON comes this way);
    // 0: kDefaultOutputBytes. Standard error keeps kMessageBytes.
    uint64_t MaxOutputBytes = 0;
};

struct WorkResult {
    enum class Outcome { Done, Failed, Crashed, TimedOut, OutOfMemory };
    Outcome How = Outcome::Failed;
    int ExitCode = 0;      // the command's own exit code (Done: 0, Failed: its code)
    std::string Messages;  // what the command wrote to standard error (bounded)
    std::string Output;    // what it wrote to standard output (bounded)
    double Seconds = 0;
    bool OutputCut = false;  // Output or Messages lost their end to the bound
    pid_t Worker = 0;        // the process that ran the job (its leftovers carry this id)
};

constexpr double kDefaultTimeoutSeconds = 600;
constexpr uint64_t kDefaultOutputBytes = 256ull << 20;
constexpr uint64_t kMessageBytes = 1ull << 20;

// The hidden command that makes lumora a worker: "lumora <kWorkerCommand>
// <memory limit in bytes>", the job socket on descriptor 3.
constexpr const char* kWorkerCommand = "--pool-worker";

// The memory a worker may use when none is given: three quarters of the
// machine's memory shared among the workers, at least 512 MB each.
uint64_t DefaultMemoryLimit(unsigned workers);

// A name of outcome for messages and reports: "done", "failed", "crashed",
// "timed out", "out of memory".
const char* OutcomeName(WorkResult::Outcome how);

class WorkerPool {
public:
    // `program`: the lumora program the workers run; empty: this process's own.
    WorkerPool(unsigned workers, WorkerLimits limits, std::string program = std::string());
    ~WorkerPool();  // stops every worker
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs one lumora command line, e.g. {"convert", FILE, "-o", OUT} or
    // {"dump", FILE, "-o", "-"}, in a warm worker and blocks the calling
    // thread until it ends. Thread-safe: at most `workers` jobs run at once,
    // the others wait their turn. A worker that crashes, passes the timeout
    // or the memory limit is replaced; the job reports Crashed, TimedOut or
    // OutOfMemory and the pool goes on.
    WorkResult Run(const std::vector<std::string>& args);

    // Sends `signal` to every worker, busy or idle (a caller stopping on a
    // signal); the jobs running end as Crashed. Workers started later are new.
    void Signal(int signal);

    unsigned Size() const { return Count; }
    const WorkerLimits& Limits() const { return Settings; }

    struct Worker;

private:
    std::unique_ptr<Worker> Take();
    void Give(std::unique_ptr<Worker> worker);
    std::unique_ptr<Worker> Start(std::string& error);

    unsigned Count;
    WorkerLimits Settings;
    std::string Program;
    std::mutex Lock;
    std::condition_variable Freed;
    std::vector<std::unique_ptr<Worker>> Idle;  // started and waiting for a job
    unsigned Slots;                             // jobs that may still start (workers not lent out)
    std::vector<pid_t> Busy;                    // workers lent out, for Signal
};

// The worker's side: runs jobs from descriptor 3 until it closes. `args` are
// the arguments after kWorkerCommand. Returns the process's exit status.
int RunPoolWorker(const std::vector<std::string>& args);

}  // namespace lumora
