#pragma once
// Warm lumora processes that run command lines one after another.
//
// A worker is a program started once (posix_spawn, so that a multithreaded
// caller may start one safely): lumora itself with the hidden command
// kWorkerCommand, or a test's stand-in. It loads the modules of the commands
// it takes at start and then runs jobs received on a socket, one at a time,
// through the same command table as the command line, and answers each with
// its result (JobResult.h). The caller's thread that runs a job watches it:
// the job's standard output and error come back through pipes of their own; a
// worker that dies, passes the timeout or its memory limit, or answers with
// something that is no result is killed and replaced, and the job reports why.

#include "JobResult.h"

#include <chrono>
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
    // What the worker's result tells (Done and Failed): the files written,
    // the warning lines and the error line, without "lumora: ".
    std::vector<WrittenFile> Written;
    std::vector<std::string> Warnings;
    std::string Error;
    // Crashed because the worker answered with something that is no result:
    // what was wrong with it.
    std::string Malformed;
};

constexpr double kDefaultTimeoutSeconds = 600;
constexpr uint64_t kDefaultOutputBytes = 256ull << 20;
constexpr uint64_t kMessageBytes = 1ull << 20;

// The hidden command that makes lumora a worker: "lumora <kWorkerCommand>
// <memory limit in bytes>", the job socket on descriptor 3.
constexpr const char* kWorkerCommand = "--pool-worker";

// The program a pool starts as its workers, and the arguments it is given
// before the memory limit.
struct WorkerCommand {
    std::string Program;
    std::vector<std::string> Args;
};

// This process's program (the file, which may be replaced while it runs,
// not the link /proc/self/exe) with kWorkerCommand.
WorkerCommand ThisProgramAsWorker();

// The memory a worker may use when none is given: three quarters of the
// machine's memory shared among the workers, at least 512 MB each.
uint64_t DefaultMemoryLimit(unsigned workers);
// Limits this process's data to `bytes` (none under a sanitizer, whose
// shadow memory alone passes any such limit) and makes an allocation that
// fails end it as a worker that ran out of memory does.
void ApplyMemoryLimit(uint64_t bytes);

// A name of outcome for messages and reports: "done", "failed", "crashed",
// "timed out", "out of memory".
const char* OutcomeName(WorkResult::Outcome how);

class WorkerPool {
public:
    // Starts `workers` workers of `command` (the memory limit is added as
    // its last argument).
    WorkerPool(WorkerCommand command, unsigned workers, WorkerLimits limits);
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

    // How the watch of a job ended.
    enum class JobEnd {
        Answered,     // the worker sent its result
        Malformed,    // it sent something that is no result (WorkResult::Malformed says what)
        WorkerEnded,  // its socket closed before the result: it died
        TimedOut,     // the job passed the timeout
        OutOfMemory,  // the worker's resident size passed the limit
        WatchFailed,  // the watch itself failed (poll)
    };

    // Sends `signal` to every worker, busy or idle (a caller stopping on a
    // signal); the jobs running end as Crashed. Workers started later are new.
    void Signal(int signal);

    unsigned Size() const { return Count; }
    const WorkerLimits& Limits() const { return Settings; }

    struct Worker;
    using Clock = std::chrono::steady_clock;

private:
    std::unique_ptr<Worker> Take();
    void Give(std::unique_ptr<Worker> worker);
    std::unique_ptr<Worker> Start(std::string& error);
    // A new worker in place of `old` (which may be null) among the busy ones.
    std::unique_ptr<Worker> Renew(const Worker* old, std::string& error);
    // Takes a worker and sends it the job, starting a new one where an idle
    // worker has died; null (with `result` saying why) when none will start.
    std::unique_ptr<Worker> Hand(const std::string& frame, WorkResult& result);
    // Watches the job until it ends one way or another, gathering its output
    // and messages into `result`.
    JobEnd Watch(Worker& w, Clock::time_point start, WorkResult& result);
    // Settles the job after the watch: reads the answer, or kills and reaps
    // the worker and gives the outcome; the worker goes back to the pool or
    // a new one takes its place.
    void Settle(std::unique_ptr<Worker> w, JobEnd end, WorkResult& result);

    unsigned Count;
    WorkerLimits Settings;
    WorkerCommand Command;
    std::mutex Lock;
    std::condition_variable Freed;
    std::vector<std::unique_ptr<Worker>> Idle;  // started and waiting for a job
    unsigned Slots;                             // jobs that may still start (workers not lent out)
    std::vector<pid_t> Busy;                    // workers lent out, for Signal
};

// Runs one job as a worker does: the command line through the command table
// (a command that no worker takes is a usage error). Its exit status.
int RunWorkerJob(const std::vector<std::string>& job);

// The worker's side: runs jobs from descriptor 3 with `run` until it closes,
// and answers each with its result. `args` are the arguments after
// kWorkerCommand. Returns the process's exit status.
using JobRunner = int (*)(const std::vector<std::string>& job);
int RunPoolWorker(const std::vector<std::string>& args, JobRunner run = RunWorkerJob);

}  // namespace lumora
