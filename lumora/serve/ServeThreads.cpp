#include "serve/ServeThreads.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

using Clock = std::chrono::steady_clock;

struct RequestThreads::Connection {
    int Socket = -1;  // our own duplicate
    ino_t Node = 0;
    Clock::time_point Deadline = Clock::time_point::max();
    Clock::duration Header{};
    bool Closing = false;
    std::mutex* Guard = nullptr;  // the queue's lock
    ~Connection() {
        if (Socket >= 0) close(Socket);
    }
};

namespace {

thread_local RequestThreads::Connection* Current = nullptr;

int LocalPort(int fd, bool& connected) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    int port = -1;
    if (a.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    sockaddr_storage peer{};
    n = sizeof peer;
    connected = getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) == 0;
    return port;
}

}  // namespace

RequestThreads::RequestThreads(size_t threads, int port, double headerSeconds)
    : Port(port), Header(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(headerSeconds))) {
    for (size_t i = 0; i < threads; ++i) Threads.emplace_back([this] { Run(); });
    Watcher = std::thread([this] { Watch(); });
}

RequestThreads::~RequestThreads() {
    if (!Stopping) shutdown();
}

std::shared_ptr<RequestThreads::Connection> RequestThreads::Find() {
    // Lock held. The newest connection to our port that no one watches yet.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return nullptr;
    std::shared_ptr<Connection> found;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        if (!end || *end || fd < 0 || fd == dirfd(dir)) continue;
        struct stat st {};
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        bool watched = false;
        for (const auto& c : Open) watched = watched || c->Node == st.st_ino;
        if (watched) continue;
        bool connected = false;
        if (LocalPort(static_cast<int>(fd), connected) != Port || !connected) continue;
        int mine = fcntl(static_cast<int>(fd), F_DUPFD_CLOEXEC, 0);
        if (mine < 0) continue;
        if (found) {
            // Two unwatched ones: which is this job's cannot be told.
            close(mine);
            found = nullptr;
            break;
        }
        found = std::make_shared<Connection>();
        found->Socket = mine;
        found->Node = st.st_ino;
    }
    closedir(dir);
    return found;
}

void RequestThreads::enqueue(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        auto c = Find();
        if (c) {
            c->Guard = &Lock;
            c->Header = Header;
            Open.push_back(c);
        }
        Jobs.emplace_back(std::move(fn), std::move(c));
    }
    Ready.notify_one();
}

void RequestThreads::Run() {
    for (;;) {
        std::function<void()> fn;
        std::shared_ptr<Connection> c;
        {
            std::unique_lock<std::mutex> hold(Lock);
            Ready.wait(hold, [this] { return Stopping || !Jobs.empty(); });
            if (Jobs.empty()) return;
            fn = std::move(Jobs.front().first);
            c = std::move(Jobs.front().second);
            Jobs.pop_front();
            if (c) c->Deadline = Clock::now() + Header;
        }
        Current = c.get();
        fn();
        Current = nullptr;
        if (c) {
            std::lock_guard<std::mutex> hold(Lock);
            for (size_t i = 0; i < Open.size(); ++i)
                if (Open[i] == c) {
                    Open.erase(Open.begin() + static_cast<long>(i));
                    break;
                }
        }
    }
}

void RequestThreads::Watch() {
    std::unique_lock<std::mutex> hold(Lock);
    while (!Stopping) {
        Tick.wait_for(hold, std::chrono::milliseconds(250));
        Clock::time_point now = Clock::now();
        for (const auto& c : Open)
            if (c->Deadline <= now) {
                ::shutdown(c->Socket, SHUT_RDWR);
                c->Deadline = Clock::time_point::max();
            }
    }
}

void RequestThreads::shutdown() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    Ready.notify_all();
    Tick.notify_all();
    for (auto& t : Threads) t.join();
    if (Watcher.joinable()) Watcher.join();
}

void RequestThreads::HeaderRead() {
    if (!Current) return;
    std::lock_guard<std::mutex> hold(*Current->Guard);
    Current->Deadline = Clock::time_point::max();
}

void RequestThreads::AllowSeconds(double seconds) {
    if (!Current) return;
    std::lock_guard<std::mutex> hold(*Current->Guard);
    Current->Deadline = Clock::now() +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void RequestThreads::AnswerSent(bool close) {
    if (!Current) return;
    if (!close) {
        std::lock_guard<std::mutex> hold(*Current->Guard);
        if (!Current->Closing) Current->Deadline = Clock::now() + Current->Header;
        return;
    }
    {
        std::lock_guard<std::mutex> hold(*Current->Guard);
        Current->Closing = true;
        Current->Deadline = Clock::time_point::max();
    }
    // The answer is out: no more is sent, and what the client still sends is
    // read and dropped for up to two seconds, so that closing does not reset
    // the connection before it has read the answer.
    int fd = Current->Socket;
    ::shutdown(fd, SHUT_WR);
    Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    char buffer[16384];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
    }
    ::shutdown(fd, SHUT_RD);
}

std::shared_ptr<void> ThreadShare::Take() {
    std::lock_guard<std::mutex> hold(Lock);
    if (Used >= Size) return nullptr;
    ++Used;
    return std::shared_ptr<void>(new char(0), [this](void* place) {
        delete static_cast<char*>(place);
        std::lock_guard<std::mutex> again(Lock);
        --Used;
    });
}

unsigned ThreadShare::Held() {
    std::lock_guard<std::mutex> hold(Lock);
    return Used;
}

unsigned OneJobEach::Joined() {
    std::lock_guard<std::mutex> hold(Lock);
    return Waited;
}

bool OneJobEach::Run(const std::string& key, const std::function<bool(std::string&)>& make, std::string& error) {
    std::shared_ptr<Pending> mine;
    {
        std::unique_lock<std::mutex> hold(Lock);
        auto at = Running.find(key);
        if (at != Running.end()) {
            std::shared_ptr<Pending> theirs = at->second;
            ++Waited;
            Finished.wait(hold, [&] { return theirs->Done; });
            error = theirs->Error;
            return theirs->Ok;
        }
        mine = std::make_shared<Pending>();
        Running[key] = mine;
    }
    std::string why;
    bool ok = false;
    try {
        ok = make(why);
    } catch (...) {
        why = "the server could not run the job";
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        mine->Done = true;
        mine->Ok = ok;
        mine->Error = why;
        Running.erase(key);
    }
    Finished.notify_all();
    error = why;
    return ok;
}

}  // namespace lumora
