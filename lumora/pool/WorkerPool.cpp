#include "pool/WorkerPool.h"

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "util/Threads.h"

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
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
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

// The job's frame: the magic, the count, each argument's length and bytes;
// false when the command line passes the limits a worker reads.
bool JobFrame(const std::vector<std::string>& args, std::string& frame) {
    if (args.size() > kMaxArguments) return false;
    frame.assign(kJobMagic, 4);
    PutWord(frame, static_cast<uint32_t>(args.size()));
    for (const auto& a : args) {
        if (a.size() > kMaxArgumentBytes || frame.size() + 4 + a.size() > kMaxJobBytes) return false;
        PutWord(frame, static_cast<uint32_t>(a.size()));
        frame += a;
    }
    return true;
}

// A worker's answer as it arrives: the head, then a body of the length the
// head gives (checked against its limit before a byte of it is kept).
class AnswerReader {
public:
    enum class Step { More, Whole, Closed, Broken };

    // Reads what the socket has now.
    Step Read(int fd, JobResult& result, std::string& error) {
        char buffer[65536];
        size_t want = Head.size() < kResultHeadBytes ? kResultHeadBytes - Head.size() : BodyBytes - Body.size();
        ssize_t got = recv(fd, buffer, std::min(want, sizeof buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Step::More;
        if (got <= 0) return Step::Closed;
        if (Head.size() < kResultHeadBytes) {
            Head.append(buffer, static_cast<size_t>(got));
            if (Head.size() < kResultHeadBytes) return Step::More;
            if (!ReadResultHead(reinterpret_cast<const unsigned char*>(Head.data()), BodyBytes, error))
                return Step::Broken;
        } else {
            Body.append(buffer, static_cast<size_t>(got));
        }
        if (Body.size() < BodyBytes) return Step::More;
        return DecodeJobResult(Body, result, error) ? Step::Whole : Step::Broken;
    }

private:
    std::string Head, Body;
    uint32_t BodyBytes = 0;
};

// The exit code of a reaped worker as a shell gives it (128 + a signal).
int StatusCode(pid_t got, pid_t pid, int status) {
    return got != pid            ? -1
           : WIFEXITED(status)   ? WEXITSTATUS(status)
           : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                 : -1;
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

WorkerCommand ThisProgramAsWorker() {
    // The program itself, not the link: it may be replaced while we run.
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string program = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("/proc/self/exe");
    return WorkerCommand{program, {kWorkerCommand}};
}

WorkerPool::WorkerPool(WorkerCommand command, unsigned workers, WorkerLimits limits)
    : Count(std::max(1u, workers)), Settings(limits), Command(std::move(command)), Slots(Count) {
    if (Settings.TimeoutSeconds <= 0) Settings.TimeoutSeconds = kDefaultTimeoutSeconds;
    if (Settings.MaxMemoryBytes == 0) Settings.MaxMemoryBytes = DefaultMemoryLimit(Count);
    if (Settings.MaxOutputBytes == 0) Settings.MaxOutputBytes = kDefaultOutputBytes;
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
    std::vector<char*> argv = {const_cast<char*>(Command.Program.c_str())};
    for (const auto& a : Command.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(const_cast<char*>(limit.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = childSocket < 0 || childOut < 0 || childErr < 0
                     ? EMFILE
                     : posix_spawn(&pid, Command.Program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : {childSocket, childOut, childErr})
        if (fd >= 0) close(fd);
    if (failed) {
        error = "cannot start a worker (" + Command.Program + "): " + std::strerror(failed);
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
    std::string frame;
    if (!JobFrame(args, frame)) {
        result.ExitCode = kExitUsage;
        result.Error = "the command line is too long for a worker";
        result.Messages = "lumora: " + result.Error + "\n";
        return result;
    }
    std::unique_ptr<Worker> w = Hand(frame, result);
    // The wait for a worker is not the job's time.
    Clock::time_point start = Clock::now();
    if (w) {
        result.Worker = w->Pid;
        JobEnd end = Watch(*w, start, result);
        Settle(std::move(w), end, result);
    }
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

std::unique_ptr<WorkerPool::Worker> WorkerPool::Renew(const Worker* old, std::string& error) {
    auto fresh = Start(error);
    std::lock_guard<std::mutex> hold(Lock);
    if (old) Busy.erase(std::remove(Busy.begin(), Busy.end(), old->Pid), Busy.end());
    if (fresh) Busy.push_back(fresh->Pid);
    return fresh;
}

std::unique_ptr<WorkerPool::Worker> WorkerPool::Hand(const std::string& frame, WorkResult& result) {
    std::unique_ptr<Worker> w = Take();
    // An idle worker may have died meanwhile (a signal, the memory watch of
    // the system): the job then goes to a new one.
    for (int attempt = 0;; ++attempt) {
        if (w) {
            std::string stale;
            bool cut = false;
            Drain(w->Out, stale, 0, cut);
            Drain(w->Err, stale, 0, cut);
            if (SendAll(w->Socket, frame.data(), frame.size())) return w;
        }
        std::string error;
        w = Renew(w.get(), error);
        if (!w || attempt >= 2) {
            result.ExitCode = kExitFailed;
            result.Error = error.empty() ? std::string("a new worker ended at once") : error;
            result.Messages = "lumora: " + result.Error + "\n";
            Give(std::move(w));  // one just started and not tried yet waits for the next job
            return nullptr;
        }
    }
}

WorkerPool::JobEnd WorkerPool::Watch(Worker& w, Clock::time_point start, WorkResult& result) {
    const uint64_t memory = Settings.MaxMemoryBytes;
    Clock::time_point deadline = start + std::chrono::microseconds(
                                             static_cast<long long>(std::min(Settings.TimeoutSeconds, 1e9) * 1e6));
    AnswerReader answer;
    JobResult record;
    bool outOpen = true, errOpen = true;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (now >= deadline) return JobEnd::TimedOut;
        if (memory && ResidentBytes(w.Pid) > memory) return JobEnd::OutOfMemory;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd fds[3] = {{w.Socket, POLLIN, 0}, {outOpen ? w.Out : -1, POLLIN, 0}, {errOpen ? w.Err : -1, POLLIN, 0}};
        int n = poll(fds, 3, static_cast<int>(std::min<long long>(left, 100)));
        if (n < 0 && errno != EINTR) return JobEnd::WatchFailed;
        if (n <= 0) continue;
        if (fds[1].revents) outOpen = Drain(w.Out, result.Output, Settings.MaxOutputBytes, result.OutputCut);
        if (fds[2].revents) errOpen = Drain(w.Err, result.Messages, kMessageBytes, result.OutputCut);
        if (!fds[0].revents) continue;
        switch (answer.Read(w.Socket, record, result.Malformed)) {
            case AnswerReader::Step::More: break;
            case AnswerReader::Step::Closed: return JobEnd::WorkerEnded;
            case AnswerReader::Step::Broken: return JobEnd::Malformed;
            case AnswerReader::Step::Whole:
                result.ExitCode = record.ExitCode;
                result.Written = std::move(record.Outputs);
                result.Warnings = std::move(record.Warnings);
                result.Error = std::move(record.Error);
                return JobEnd::Answered;
        }
    }
}

void WorkerPool::Settle(std::unique_ptr<Worker> w, JobEnd end, WorkResult& result) {
    if (end == JobEnd::Answered) {
        // What the job wrote before it answered is in the pipes now.
        Drain(w->Out, result.Output, Settings.MaxOutputBytes, result.OutputCut);
        Drain(w->Err, result.Messages, kMessageBytes, result.OutputCut);
        result.How = result.ExitCode == 0 ? WorkResult::Outcome::Done : WorkResult::Outcome::Failed;
        Give(std::move(w));
        return;
    }
    // Every other end leaves a worker that cannot take another job.
    if (end != JobEnd::WorkerEnded) kill(w->Pid, SIGKILL);
    int status = 0;
    pid_t got;
    do got = waitpid(w->Pid, &status, 0);
    while (got < 0 && errno == EINTR);
    w->Reaped = true;
    result.ExitCode = StatusCode(got, w->Pid, status);
    bool ranOutOfMemory = got == w->Pid && WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus;
    switch (end) {
        case JobEnd::TimedOut: result.How = WorkResult::Outcome::TimedOut; break;
        case JobEnd::OutOfMemory: result.How = WorkResult::Outcome::OutOfMemory; break;
        case JobEnd::WorkerEnded:
            result.How = ranOutOfMemory ? WorkResult::Outcome::OutOfMemory : WorkResult::Outcome::Crashed;
            break;
        default: result.How = WorkResult::Outcome::Crashed; break;
    }
    // What it wrote before it ended is in the pipes now.
    Drain(w->Out, result.Output, Settings.MaxOutputBytes, result.OutputCut);
    Drain(w->Err, result.Messages, kMessageBytes, result.OutputCut);
    // A new worker takes its place and warms up while the caller looks at
    // the result.
    std::string error;
    auto fresh = Renew(w.get(), error);
    w.reset();
    Give(std::move(fresh));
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

void ApplyMemoryLimit(uint64_t bytes) {
    // Under a sanitizer the shadow memory alone is terabytes of private
    // mappings: only the parent's watch of the resident size applies there.
    if (!kSanitized && bytes > 0) {
        // Private writable memory, where every allocation lands.
        rlimit r{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        setrlimit(RLIMIT_DATA, &r);
    }
    std::set_new_handler(OutOfMemory);
}

namespace {

// Sets the worker up before its first job: the memory limit, the answer to
// an allocation that fails, the heap's settings, and the modules of the
// commands a worker takes, loaded once.
void PrepareWorker(const std::vector<std::string>& args) {
    unsigned long long limit = 0;
    if (!args.empty() && ParseCount(args.back(), ~0ull >> 1, limit) && limit > 0) ApplyMemoryLimit(limit);
    std::set_new_handler(OutOfMemory);
    // A page's pixels (4 MB at the default size) are allocated and freed for
    // every file: kept in the heap instead of mapped and unmapped each time,
    // their pages are not faulted in again.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    size_t count = 0;
    const CommandSpec* commands = CommandTable(count);
    for (size_t i = 0; i < count; ++i) {
        std::string error;
        if (commands[i].InWorker && commands[i].Needs != Module::None && !LoadModule(commands[i].Needs, error))
            std::fprintf(stderr, "lumora: %s\n", error.c_str());
    }
}

// Ends the worker when its parent is gone, whatever the worker is doing:
// the parent's end of the job socket closes with the parent, also when it
// is killed (SIGKILL) and cannot stop its workers. A thread of its own
// waits for that; a job that never ends cannot keep the worker alive.
// (A parent-death signal would follow the thread that started the worker,
// and a batch's threads start replacements and end before the run does.)
// The worker's thread that waits for the parent's end of the job socket.
void WaitForParentsEnd() {
    pollfd p{kJobDescriptor, POLLRDHUP, 0};
    for (;;) {
        int n = poll(&p, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) _exit(kExitFailed);
    }
}

void EndWithParent() {
    SignalsHeld held;  // the stop signals stay with the worker's main thread
    // Without a thread to spare (ulimit -u), the parent-death signal of the
    // thread that started this worker is the next best.
    try {
        std::thread(WaitForParentsEnd).detach();
    } catch (const std::system_error&) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1) _exit(kExitFailed);
    }
}

enum class JobRead { Job, End, Bad };

// Reads the next job's frame from descriptor 3, every count and length
// checked against its limit.
JobRead ReadJob(std::vector<std::string>& job) {
    unsigned char head[8];
    if (!ReadExactly(kJobDescriptor, head, sizeof head)) return JobRead::End;
    if (std::memcmp(head, kJobMagic, 4) != 0) return JobRead::Bad;
    uint32_t count = GetWord(head + 4);
    if (count > kMaxArguments) return JobRead::Bad;
    job.clear();
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char size[4];
        if (!ReadExactly(kJobDescriptor, size, sizeof size)) return JobRead::Bad;
        uint32_t n = GetWord(size);
        if (n > kMaxArgumentBytes) return JobRead::Bad;
        std::string a(n, '\0');
        if (n && !ReadExactly(kJobDescriptor, &a[0], n)) return JobRead::Bad;
        job.push_back(std::move(a));
    }
    return JobRead::Job;
}

}  // namespace

int RunWorkerJob(const std::vector<std::string>& job) {
    Options options;
    std::string error;
    switch (ParseCommandLine(job, options, error)) {
        case ParseOutcome::Help: std::fputs(Usage().c_str(), stdout); return kExitDone;
        case ParseOutcome::Version: return UsageError("--version is no job for a worker");
        case ParseOutcome::Usage: return UsageError(error);
        case ParseOutcome::Run: break;
    }
    const CommandSpec* command = FindCommand(options.Command);
    if (!command || !command->InWorker) return UsageError(options.Command + " is no job for a worker");
    options.Warm = true;
    return RunCommand(options);
}

int RunPoolWorker(const std::vector<std::string>& args, JobRunner run) {
    struct stat st {};
    if (fstat(kJobDescriptor, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "lumora: %s is started by lumora itself\n", kWorkerCommand);
        return kExitUsage;
    }
    EndWithParent();
    PrepareWorker(args);
    for (std::vector<std::string> job;;) {
        JobRead read = ReadJob(job);
        if (read != JobRead::Job) return read == JobRead::End ? kExitDone : kExitFailed;
        JobResult record;
        BeginJobRecord(&record);
        try {
            record.ExitCode = run(job);
        } catch (const std::bad_alloc&) {
            // Thrown by a bound of the drawing model itself rather than by
            // operator new (whose failure the new handler takes): the same end.
            OutOfMemory();
        }
        std::fflush(stdout);
        std::fflush(stderr);
        std::clearerr(stdout);
        std::clearerr(stderr);
        EndJobRecord();
        std::string answer = EncodeJobResult(record);
        if (!SendAll(kJobDescriptor, answer.data(), answer.size())) return kExitDone;
    }
}

}  // namespace lumora
