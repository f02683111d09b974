/*
 * Runs program command lines as child processes, with a bound on how many run at once. Run waits
 * for a free place and RunNow does the work: it forks, sets limits in the child, collects both
 * output pipes until they close or time runs out, then reaps the child and sorts its end into an
 * outcome. Lock guards only the Running count, so jobs run side by side without holding it.
 */
#include "JobRunner.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumora {
namespace jobs {

namespace {

constexpr size_t kKeptBytes = 1u << 20;
constexpr double kDefaultTimeout = 600;

// Half the physical memory, kept between 1 and 8 GiB: 4 GiB of memory gives 2, 32 gives 8, and 1
// gives 1. When the size is unknown the result is 8 GiB.
uint64_t DefaultMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    uint64_t total = pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
    uint64_t half = total / 2;
    const uint64_t cap = 8ull << 30, floor = 1ull << 30;
    return half == 0 ? cap : half > cap ? cap : half < floor ? floor : half;
}

std::string SelfProgram() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "/proc/self/exe";
    // readlink adds no terminating zero; the buffer was passed one byte short to leave room for
    // it.
    path[n] = 0;
    return path;
}

// Runs between fork and exec, so it may use nothing but system calls. The loop serves where
// close_range is not available or fails.
void CloseFrom(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0) == 0) return;
#endif
    for (int fd = first; fd < 4096; ++fd) close(fd);
}

}  // namespace

WorkerPool::WorkerPool(unsigned workers, WorkerLimits limits)
    : Workers(workers ? workers : 1), Limits(limits), Program(SelfProgram()) {
    if (Limits.TimeoutSeconds <= 0) Limits.TimeoutSeconds = kDefaultTimeout;
    if (Limits.MaxMemoryBytes == 0) Limits.MaxMemoryBytes = DefaultMemory();
}

WorkerPool::~WorkerPool() {
    std::unique_lock<std::mutex> hold(Lock);
    Turn.wait(hold, [this] { return Running == 0; });
}

WorkResult WorkerPool::Run(const std::vector<std::string>& args) {
    {
        std::unique_lock<std::mutex> hold(Lock);
        // The time spent waiting here does not count against the job's timeout, which starts in
        // RunNow.
        Turn.wait(hold, [this] { return Running < Workers; });
        ++Running;
    }
    WorkResult result = RunNow(args);
    {
        std::lock_guard<std::mutex> hold(Lock);
        --Running;
    }
    // Queued jobs and the destructor wait on the same condition with different tests, so waking
    // just one could pick a waiter that cannot go on.
    Turn.notify_all();
    return result;
}

WorkResult WorkerPool::RunNow(const std::vector<std::string>& args) {
    WorkResult result;
    auto start = std::chrono::steady_clock::now();
    // Everything the child needs is made before the fork: after it, only
    // system calls run there.
    std::vector<std::string> words;
    words.push_back(Program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not be changed or resized from
    // here until the exec.
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int out[2], err[2];
    // Close-on-exec keeps these ends out of programs started by other threads; a stray copy of a
    // write end would hold back the end of file.
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.Messages = std::strerror(errno);
        return result;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        result.Messages = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return result;
    }
    rlimit memory{Limits.MaxMemoryBytes, Limits.MaxMemoryBytes};
    // Processor time is a second bound behind the wall clock: a timeout of 600 gives SIGXCPU at
    // 602 seconds and a hard stop at 603.
    rlim_t cpuSeconds = static_cast<rlim_t>(Limits.TimeoutSeconds) + 2;
    rlimit cpu{cpuSeconds, cpuSeconds + 1};
    rlimit noCore{0, 0};
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_CORE, &noCore);
        int nul = open("/dev/null", O_RDONLY);
        if (nul >= 0) dup2(nul, 0);
        // The copies made by dup2 do not carry the close-on-exec flag, so they survive the exec.
        dup2(out[1], 1);
        dup2(err[1], 2);
        CloseFrom(3);
        // The signal mask and ignored signals pass through exec, so both are reset for the new
        // program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), environ);
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the parent sees exit code 127.
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would not see end of file when the
    // child finishes.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        result.Messages = std::string("cannot start a worker: ") + std::strerror(errno);
        close(out[0]);
        close(err[0]);
        return result;
    }
    // Set in both parent and child, so the group exists whichever runs first and the kill of -pid
    // can reach the child's own children too.
    setpgid(pid, pid);
    auto deadline = start + std::chrono::duration<double>(Limits.TimeoutSeconds);
    bool timedOut = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.Output, &result.Messages};
    int openPipes = 2;
    char buffer[65536];
    while (openPipes > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        int ready = poll(fds, 2, static_cast<int>(left.count() > 1000 ? 1000 : left.count()));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Output beyond 1 MiB is still read but dropped, so the child does not block on a
                // full pipe. With 1048000 bytes held, room is 576.
                size_t room = kKeptBytes - std::min(kKeptBytes, sinks[i]->size());
                sinks[i]->append(buffer, std::min(room, static_cast<size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips entries with a negative descriptor, so a finished pipe is left out
                // from now on.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Tested first, because the parent's own SIGKILL would otherwise count as a memory shortage.
    // ExitCode stays 0 in this case.
    if (timedOut) {
        result.How = WorkResult::Outcome::TimedOut;
    } else if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        bool memoryShort = result.Messages.find("bad_alloc") != std::string::npos ||
                           result.Messages.find("Cannot allocate memory") != std::string::npos;
        // A segmentation fault (signal 11) gives Crashed with code 139; an abort (6) after a
        // bad_alloc message gives OutOfMemory with 134.
        result.How = sig == SIGXCPU                  ? WorkResult::Outcome::TimedOut
                     : memoryShort || sig == SIGKILL ? WorkResult::Outcome::OutOfMemory
                                                     : WorkResult::Outcome::Crashed;
        result.ExitCode = 128 + sig;
    } else {
        result.ExitCode = WEXITSTATUS(status);
        bool memoryShort = result.Messages.find("bad_alloc") != std::string::npos;
        result.How = result.ExitCode == 0 ? WorkResult::Outcome::Done
                     : memoryShort        ? WorkResult::Outcome::OutOfMemory
                                          : WorkResult::Outcome::Failed;
    }
    return result;
}

}  // namespace jobs
}  // namespace lumora
