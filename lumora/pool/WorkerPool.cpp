#include "pool/WorkerPool.h"

#include "cli/CommandLine.h"
#include "cli/Commands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// The worker's descriptor for jobs and results.
constexpr int kJobDescriptor = 3;
// A worker whose allocation failed ends with this status mid-job.
constexpr int kOutOfMemoryStatus = 86;
// A job's frame: "LMJ1", the number of arguments, each as length and bytes.
constexpr char kJobMagic[4] = {'L', 'M', 'J', '1'};
constexpr uint32_t kMaxArguments = 4096;
constexpr uint32_t kMaxArgumentBytes = 1u << 16;
constexpr uint32_t kMaxJobBytes = 1u << 20;

void PutWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t GetWord(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes; false at the end of the data or on an error.
bool ReadExactly(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Moves a descriptor above the standard three and the job descriptor, so
// that the worker's dup2 always makes a new descriptor.
int Above(int fd) {
    if (fd > kJobDescriptor) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kJobDescriptor + 1);
    close(fd);
    return moved;
}

void CloseIf(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

uint64_t ResidentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    int got = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Appends what `fd` has now (it is non-blocking) to `into`, keeping at most
// `bound` bytes; false once the writer has closed it.
bool Drain(int fd, std::string& into, uint64_t bound, bool& cut) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0) return false;
        size_t room = into.size() < bound ? static_cast<size_t>(bound - into.size()) : 0;
        size_t keep = std::min(room, static_cast<size_t>(n));
        into.append(buffer, keep);
        if (keep < static_cast<size_t>(n)) cut = true;
    }
}

// The worker's allocation failed: the job cannot go on, and the state of a
// process that ran out of memory is not worth keeping.
void OutOfMemory() {
    static const char kText[] = "lumora: out of memory (the worker's limit)\n";
    ssize_t ignored = write(2, kText, sizeof kText - 1);
    (void)ignored;
    _exit(kOutOfMemoryStatus);
}

#ifdef LUMORA_TEST_HOOKS
// Tests make a worker fail on purpose: with LUMORA_TEST_FAULTS set, a job
// naming a file that starts with crash-, hang- or hog- kills the worker,
// hangs, or allocates without end.
void TestFault(const std::vector<std::string>& args) {
    if (!std::getenv("LUMORA_TEST_FAULTS")) return;
    for (const auto& a : args) {
        size_t slash = a.rfind('/');
        std::string name = slash == std::string::npos ? a : a.substr(slash + 1);
        if (name.compare(0, 6, "crash-") == 0) {
            std::fprintf(stderr, "about to crash on %s\n", a.c_str());
            std::fflush(stderr);
            raise(SIGKILL);
        }
        if (name.compare(0, 5, "hang-") == 0) {
            for (;;) pause();
        }
        if (name.compare(0, 4, "hog-") == 0) {
            std::vector<char*> blocks;
            for (;;) {
                char* block = new char[1 << 20];
                std::memset(block, 1, 1 << 20);
                blocks.push_back(block);
            }
        }
    }
}
#endif

int RunJob(const std::vector<std::string>& args) {
#ifdef LUMORA_TEST_HOOKS
    TestFault(args);
#endif
    Options options;
    std::string error;
    switch (ParseCommandLine(args, options, error)) {
        case ParseOutcome::Help: std::fputs(Usage().c_str(), stdout); return kExitDone;
        case ParseOutcome::Version: return UsageError("--version is no job for a worker");
        case ParseOutcome::Usage: return UsageError(error);
        case ParseOutcome::Run: break;
    }
    options.Warm = true;
    if (options.Command == "dump") return RunDump(options);
    if (options.Command == "convert") return RunConvertModule(options);
    if (options.Command == "structure") return RunStructure(options);
    if (options.Command == "info") return RunInfo(options);
    if (options.Command == "serve") return UsageError("serve is no job for a worker");
    return RunLoad(options);
}

}  // namespace

uint64_t DefaultMemoryLimit(unsigned workers) {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    uint64_t total = pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
    uint64_t share = total / 4 * 3 / std::max(1u, workers);
    return std::max<uint64_t>(share, 512ull << 20);
}

const char* OutcomeName(WorkResult::Outcome how) {
    switch (how) {
        case WorkResult::Outcome::Done: return "done";
        case WorkResult::Outcome::Failed: return "failed";
        case WorkResult::Outcome::Crashed: return "crashed";
        case WorkResult::Outcome::TimedOut: return "timed out";
        case WorkResult::Outcome::OutOfMemory: return "out of memory";
    }
    return "failed";
}

struct WorkerPool::Worker {
    pid_t Pid = -1;
    int Socket = -1, Out = -1, Err = -1;
    bool Reaped = false;

    ~Worker() {
        CloseIf(Socket);
        CloseIf(Out);
        CloseIf(Err);
        if (Pid > 0 && !Reaped) {
            kill(Pid, SIGKILL);
            while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

WorkerPool::WorkerPool(unsigned workers, WorkerLimits limits, std::string program)
    : Count(std::max(1u, workers)), Settings(limits), Program(std::move(program)), Slots(Count) {
    if (Settings.TimeoutSeconds <= 0) Settings.TimeoutSeconds = kDefaultTimeoutSeconds;
    if (Settings.MaxMemoryBytes == 0) Settings.MaxMemoryBytes = DefaultMemoryLimit(Count);
    if (Settings.MaxOutputBytes == 0) Settings.MaxOutputBytes = kDefaultOutputBytes;
    if (Program.empty()) {
        // The program itself, not the link: it may be replaced while we run.
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        Program = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("/proc/self/exe");
    }
    // Every worker starts now, so that they warm up while the caller prepares.
    for (unsigned i = 0; i < Count; ++i) {
        std::string error;
        auto w = Start(error);
        if (!w) break;
        Idle.push_back(std::move(w));
    }
}

WorkerPool::~WorkerPool() {
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> hold(Lock);
        workers.swap(Idle);
    }
    // An idle worker ends when its socket closes; one that does not within
    // a second is killed.
    for (auto& w : workers) CloseIf(w->Socket);
    Clock::time_point until = Clock::now() + std::chrono::seconds(1);
    for (auto& w : workers) {
        while (!w->Reaped) {
            pid_t got = waitpid(w->Pid, nullptr, WNOHANG);
            if (got == w->Pid || (got < 0 && errno != EINTR)) {
                w->Reaped = true;
                break;
            }
            if (Clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

std::unique_ptr<WorkerPool::Worker> WorkerPool::Start(std::string& error) {
    int pair[2], out[2], err[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return nullptr;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return nullptr;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int fd : {pair[0], pair[1], out[0], out[1]}) close(fd);
        return nullptr;
    }
    auto w = std::make_unique<Worker>();
    w->Socket = pair[0];
    w->Out = out[0];
    w->Err = err[0];
    int childSocket = Above(pair[1]), childOut = Above(out[1]), childErr = Above(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childOut, 1);
    posix_spawn_file_actions_adddup2(&actions, childErr, 2);
    posix_spawn_file_actions_adddup2(&actions, childSocket, kJobDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string limit = std::to_string(Settings.MaxMemoryBytes);
    std::vector<char*> argv = {const_cast<char*>(Program.c_str()), const_cast<char*>(kWorkerCommand),
                               const_cast<char*>(limit.c_str()), nullptr};
    pid_t pid = -1;
    int failed = childSocket < 0 || childOut < 0 || childErr < 0
                     ? EMFILE
                     : posix_spawn(&pid, Program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : {childSocket, childOut, childErr})
        if (fd >= 0) close(fd);
    if (failed) {
        error = "cannot start a worker (" + Program + "): " + std::strerror(failed);
        w->Pid = -1;
        return nullptr;
    }
    w->Pid = pid;
    fcntl(w->Out, F_SETFL, fcntl(w->Out, F_GETFL) | O_NONBLOCK);
    fcntl(w->Err, F_SETFL, fcntl(w->Err, F_GETFL) | O_NONBLOCK);
    return w;
}

std::unique_ptr<WorkerPool::Worker> WorkerPool::Take() {
    std::unique_lock<std::mutex> hold(Lock);
    Freed.wait(hold, [&] { return Slots > 0; });
    --Slots;
    if (Idle.empty()) return nullptr;
    auto w = std::move(Idle.back());
    Idle.pop_back();
    Busy.push_back(w->Pid);
    return w;
}

void WorkerPool::Give(std::unique_ptr<Worker> worker) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (worker) {
            Busy.erase(std::remove(Busy.begin(), Busy.end(), worker->Pid), Busy.end());
            if (worker->Pid > 0 && !worker->Reaped) Idle.push_back(std::move(worker));
        }
        ++Slots;
    }
    Freed.notify_one();
    // A worker dropped above is killed and reaped by its destructor.
}

void WorkerPool::Signal(int signal) {
    std::vector<std::unique_ptr<Worker>> idle;
    {
        std::lock_guard<std::mutex> hold(Lock);
        idle.swap(Idle);
        for (pid_t pid : Busy) kill(pid, signal);
    }
    // An idle worker is not given another job: it may not have died yet.
    for (auto& w : idle) {
        kill(w->Pid, signal);
        CloseIf(w->Socket);
        int status = 0;
        pid_t got;
        do got = waitpid(w->Pid, &status, 0);
        while (got < 0 && errno == EINTR);
        w->Reaped = true;
    }
}

WorkResult WorkerPool::Run(const std::vector<std::string>& args) {
    WorkResult result;
    Clock::time_point start = Clock::now();
    auto finish = [&] {
        result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    };
    std::string frame(kJobMagic, 4);
    PutWord(frame, static_cast<uint32_t>(args.size()));
    for (const auto& a : args) {
        PutWord(frame, static_cast<uint32_t>(a.size()));
        frame += a;
        if (a.size() > kMaxArgumentBytes) frame.resize(kMaxJobBytes + 1);
    }
    if (args.size() > kMaxArguments || frame.size() > kMaxJobBytes) {
        result.ExitCode = kExitUsage;
        result.Messages = "lumora: the command line is too long for a worker\n";
        return finish();
    }

    std::unique_ptr<Worker> w = Take();
    start = Clock::now();  // the wait for a worker is not the job's time
    // An idle worker may have died meanwhile (a signal, the memory watch of
    // the system): the job then goes to a new one.
    for (int attempt = 0;; ++attempt) {
        if (w) {
            std::string stale;
            bool cut = false;
            Drain(w->Out, stale, 0, cut);
            Drain(w->Err, stale, 0, cut);
            if (SendAll(w->Socket, frame.data(), frame.size())) break;
        }
        std::string error;
        auto fresh = Start(error);
        {
            std::lock_guard<std::mutex> hold(Lock);
            if (w) Busy.erase(std::remove(Busy.begin(), Busy.end(), w->Pid), Busy.end());
            if (fresh) Busy.push_back(fresh->Pid);
        }
        w = std::move(fresh);
        if (!w || attempt >= 2) {
            result.ExitCode = kExitFailed;
            result.Messages = "lumora: " + (error.empty() ? std::string("a new worker ended at once") : error) + "\n";
            Give(nullptr);
            return finish();
        }
    }
    result.Worker = w->Pid;

    const uint64_t memory = Settings.MaxMemoryBytes;
    Clock::time_point deadline = start + std::chrono::microseconds(
                                             static_cast<long long>(std::min(Settings.TimeoutSeconds, 1e9) * 1e6));
    unsigned char reply[4];
    size_t replied = 0;
    bool outOpen = true, errOpen = true, ended = false, killed = false;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (now >= deadline) {
            result.How = WorkResult::Outcome::TimedOut;
            killed = true;
            break;
        }
        if (memory && ResidentBytes(w->Pid) > memory) {
            result.How = WorkResult::Outcome::OutOfMemory;
            killed = true;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd fds[3] = {
            {w->Socket, POLLIN, 0}, {outOpen ? w->Out : -1, POLLIN, 0}, {errOpen ? w->Err : -1, POLLIN, 0}};
        int n = poll(fds, 3, static_cast<int>(std::min<long long>(left, 100)));
        if (n < 0 && errno != EINTR) {
            killed = true;
            result.How = WorkResult::Outcome::Crashed;
            break;
        }
        if (n <= 0) continue;
        if (fds[1].revents) outOpen = Drain(w->Out, result.Output, Settings.MaxOutputBytes, result.OutputCut);
        if (fds[2].revents) errOpen = Drain(w->Err, result.Messages, kMessageBytes, result.OutputCut);
        if (fds[0].revents) {
            ssize_t got = recv(w->Socket, reply + replied, sizeof reply - replied, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ended = true;
                break;
            }
            replied += static_cast<size_t>(got);
            if (replied == sizeof reply) break;
        }
    }
    if (killed) kill(w->Pid, SIGKILL);
    if (killed || ended) {
        int status = 0;
        pid_t got;
        do got = waitpid(w->Pid, &status, 0);
        while (got < 0 && errno == EINTR);
        w->Reaped = true;
        if (!killed) {
            if (got == w->Pid && WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus) {
                result.How = WorkResult::Outcome::OutOfMemory;
            } else {
                result.How = WorkResult::Outcome::Crashed;
            }
        }
        result.ExitCode = got != w->Pid         ? -1
                          : WIFEXITED(status)   ? WEXITSTATUS(status)
                          : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                : -1;
    }
    // What the job wrote before it ended is in the pipes now.
    if (outOpen) Drain(w->Out, result.Output, Settings.MaxOutputBytes, result.OutputCut);
    if (errOpen) Drain(w->Err, result.Messages, kMessageBytes, result.OutputCut);
    if (!killed && !ended) {
        result.ExitCode = static_cast<int>(GetWord(reply));
        result.How = result.ExitCode == 0 ? WorkResult::Outcome::Done : WorkResult::Outcome::Failed;
        Give(std::move(w));
        return finish();
    }
    // The worker is gone: a new one takes its place and warms up while the
    // caller looks at the result.
    std::string error;
    auto fresh = Start(error);
    {
        std::lock_guard<std::mutex> hold(Lock);
        Busy.erase(std::remove(Busy.begin(), Busy.end(), w->Pid), Busy.end());
        if (fresh) Busy.push_back(fresh->Pid);
    }
    w.reset();
    Give(std::move(fresh));
    return finish();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

int RunPoolWorker(const std::vector<std::string>& args) {
    struct stat st {};
    if (fstat(kJobDescriptor, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "lumora: %s is started by lumora itself\n", kWorkerCommand);
        return kExitUsage;
    }
    unsigned long long limit = 0;
    // Under a sanitizer the shadow memory alone is terabytes of private
    // mappings: only the parent's watch of the resident size applies there.
    if (!kSanitized && !args.empty() && ParseCount(args[0], ~0ull >> 1, limit) && limit > 0) {
        // Private writable memory, where every allocation lands.
        rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_DATA, &r);
    }
    std::set_new_handler(OutOfMemory);
    // A page's pixels (4 MB at the default size) are allocated and freed for
    // every file: kept in the heap instead of mapped and unmapped each time,
    // their pages are not faulted in again.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The renderer's libraries once, before the first job.
    std::string error;
    if (!LoadConvertModule(error)) std::fprintf(stderr, "lumora: %s\n", error.c_str());
    for (;;) {
        unsigned char head[8];
        if (!ReadExactly(kJobDescriptor, head, sizeof head)) return kExitDone;
        if (std::memcmp(head, kJobMagic, 4) != 0) return kExitFailed;
        uint32_t count = GetWord(head + 4);
        if (count > kMaxArguments) return kExitFailed;
        std::vector<std::string> job;
        for (uint32_t i = 0; i < count; ++i) {
            unsigned char size[4];
            if (!ReadExactly(kJobDescriptor, size, sizeof size)) return kExitFailed;
            uint32_t n = GetWord(size);
            if (n > kMaxArgumentBytes) return kExitFailed;
            std::string a(n, '\0');
            if (n && !ReadExactly(kJobDescriptor, &a[0], n)) return kExitFailed;
            job.push_back(std::move(a));
        }
        int status = RunJob(job);
        std::fflush(stdout);
        std::fflush(stderr);
        std::clearerr(stdout);
        std::clearerr(stderr);
        std::string reply;
        PutWord(reply, static_cast<uint32_t>(status));
        if (!SendAll(kJobDescriptor, reply.data(), reply.size())) return kExitDone;
    }
}

}  // namespace lumora
