// lumora serve as a client sees it, without a browser: the server started as
// a process (the fake worker's command line, whose workers hang or fail as a
// file's name says), spoken to over plain sockets. No test here measures
// speed: every wait has a deadline far beyond what any machine needs, and a
// test only asks that an answer comes at all before it.

#include "serve/ServeCache.h"
#include "serve/ServeThreads.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kGenerousSeconds = 60;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& data) {
    ASSERT_TRUE(cgmtest::WriteFileBytes(path, data.data(), data.size())) << path;
}

// A server process: its first line of output gives the port.
class Running {
public:
    Running(const cgmtest::TempDir& dir, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"/bin/sh", "-c", "trap '' XFSZ; exec \"$@\" >\"$OUT\" 2>\"$ERR\"", "sh"};
        all.insert(all.end(), args.begin(), args.end());
        Out = dir.File("server.out");
        Err = dir.File("server.err");
        std::vector<std::string> env = {"OUT=" + Out, "ERR=" + Err, "PATH=/usr/bin:/bin", "NO_PROXY=*"};
        std::vector<char*> argv, envp;
        for (auto& a : all) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        if (posix_spawn(&Pid, "/bin/sh", nullptr, nullptr, argv.data(), envp.data()) != 0) Pid = -1;
    }
    ~Running() { Stop(); }

    // Waits for the first line (or the end); the port, or 0.
    int Port() {
        Clock::time_point end = Clock::now() + std::chrono::seconds(kGenerousSeconds);
        while (Clock::now() < end && Pid > 0) {
            std::string out = Slurp(Out);
            size_t at = out.find("http://127.0.0.1:");
            if (at != std::string::npos && out.find('\n') != std::string::npos) return std::atoi(out.c_str() + at + 17);
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    // Waits for the end; its exit status.
    int Wait() {
        if (Pid > 0) {
            int status = 0;
            waitpid(Pid, &status, 0);
            Pid = -1;
            Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return Status;
    }

    void Stop() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            Wait();
        }
    }

    std::string Errors() const { return Slurp(Err); }

private:
    pid_t Pid = -1;
    int Status = -1;
    std::string Out, Err;
};

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    for (size_t at = 0; at < data.size();) {
        ssize_t n = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// What the server sends until it closes or `seconds` pass; stops early once
// a whole answer with a Content-Length has come.
std::string Receive(int fd, int seconds = kGenerousSeconds) {
    std::string got;
    Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        size_t head = got.find("\r\n\r\n");
        size_t length = got.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos && length < head &&
            got.size() >= head + 4 + std::strtoull(got.c_str() + length + 16, nullptr, 10))
            break;
    }
    return got;
}

std::string Get(int port, const std::string& path, const std::string& extra = std::string()) {
    int fd = Connect(port);
    if (fd < 0) return std::string();
    SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra +
                    "Connection: close\r\n\r\n");
    std::string answer = Receive(fd);
    close(fd);
    return answer;
}

std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

struct Served {
    cgmtest::TempDir Dir;
    std::string Files = Dir.File("files");
    std::string Cache = Dir.File("cache");
    Served() { mkdir(Files.c_str(), 0755); }
};

TEST(ServeRun, PagesAnswerWhileManyRequestsWaitOnWorkers) {
    Served s;
    // More requests than the server ever had threads, each for a picture
    // whose worker never ends.
    constexpr int kBlocked = 40;
    for (int i = 0; i < kBlocked; ++i) Write(s.Files + "/hang-" + std::to_string(i) + ".cgm", "BEGMF 'x';");
    Running server(s.Dir, {FAKE_WORKER_EXE, "serve", s.Files, "--port", "0", "--cache", s.Cache, "-j", "1"});
    int port = server.Port();
    ASSERT_NE(port, 0) << server.Errors();
    std::vector<int> waiting;
    for (int i = 0; i < kBlocked; ++i) {
        int fd = Connect(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "GET /api/picture/0/hang-" + std::to_string(i) + ".cgm?sheet=" + std::to_string(i) +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        waiting.push_back(fd);
    }
    for (const char* path : {"/", "/api/list", "/static/library.js", "/favicon.ico"})
        EXPECT_EQ(Status(Get(port, path)), "HTTP/1.1 200 OK") << path;
    server.Stop();
    for (int fd : waiting) close(fd);
}

TEST(ServeRun, AHeaderThatNeverEndsLosesItsConnection) {
    Served s;
    Running server(s.Dir, {FAKE_WORKER_EXE, "serve", s.Files, "--port", "0", "--cache", s.Cache, "-j", "1"});
    int port = server.Port();
    ASSERT_NE(port, 0) << server.Errors();
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    // A header line now and then, never the end of the header: the server
    // closes the connection after its deadline (ten seconds) without an answer.
    bool closed = false;
    Clock::time_point end = Clock::now() + std::chrono::seconds(kGenerousSeconds);
    for (int line = 0; Clock::now() < end && !closed; ++line) {
        if (!SendAll(fd, "X-Slow-" + std::to_string(line) + ": 1\r\n")) closed = true;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) > 0) {
            char c;
            closed = recv(fd, &c, 1, 0) <= 0;
        }
    }
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Status(Get(port, "/api/list")), "HTTP/1.1 200 OK");
}

std::string DropRequest(int port, const std::string& length, const std::string& body, const std::string& name) {
    return "POST /api/drop HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) +
           "\r\nX-Lumora: 1\r\nContent-Type: application/octet-stream\r\nX-Lumora-Name: " + name +
           "\r\nContent-Length: " + length + "\r\n\r\n" + body;
}

TEST(ServeRun, DropsAreRefusedFromTheirHeaderAndKeepTheirName) {
    Served s;
    Running server(s.Dir, {FAKE_WORKER_EXE, "serve", s.Files, "--port", "0", "--cache", s.Cache, "-j", "1"});
    int port = server.Port();
    ASSERT_NE(port, 0) << server.Errors();
    // 65 MiB announced, not a byte sent: answered at once.
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, DropRequest(port, std::to_string(65 << 20), "", "big.cgm")));
    EXPECT_EQ(Status(Receive(fd)), "HTTP/1.1 413 Payload Too Large");
    close(fd);
    // A body shorter than announced is not stored (below: one drop only).
    fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, DropRequest(port, "100", "BEGMF", "short.cgm")));
    shutdown(fd, SHUT_WR);
    Receive(fd);
    close(fd);
    // A whole one keeps the name it was dropped under.
    fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, DropRequest(port, "6", "BEGMF;", "plan%20%C3%A9t%C3%A9%2F1.cgm")));
    std::string answer = Receive(fd);
    close(fd);
    EXPECT_EQ(Status(answer), "HTTP/1.1 200 OK");
    EXPECT_NE(answer.find("\"name\":\"plan \xC3\xA9t\xC3\xA9_1.cgm\""), std::string::npos) << answer;
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(s.Cache + "/drops"))
        kept.push_back(e.path().filename().string());
    ASSERT_EQ(kept.size(), 2u);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept[1], kept[0] + ".name");
    EXPECT_EQ(Slurp(s.Cache + "/drops/" + kept[1]), "plan \xC3\xA9t\xC3\xA9_1.cgm\n");
}

TEST(ServeRun, ACacheThatTakesNoFileIsReportedAtStart) {
    Served s;
    struct Case {
        const char* What;
        std::string Script;  // made ready before the server starts
        std::string Limit;   // a shell limit the server starts under
        const char* Says;
    } cases[] = {
        {"a file in the way", "echo x >\"" + s.Cache + "\"", "", "cannot make the cache folder"},
        // A full disk, as a file size limit of nothing.
        {"no room", "", "ulimit -f 0; ", "the cache folder takes no file: File too large"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(s.Cache);
        if (!c.Script.empty()) {
            ASSERT_EQ(std::system(c.Script.c_str()), 0);
        }
        // The limit is lumora's alone: its messages pass a pipe to the file.
        std::string script = "set -o pipefail; (" + c.Limit +
                             "exec \"$0\" serve \"$1\" --port 0 --cache \"$2\" -j 1) 2>&1 | cat >&2";
        Running server(s.Dir, {"/bin/bash", "-c", script, LUMORA_EXE, s.Files, s.Cache});
        EXPECT_EQ(server.Port(), 0) << c.What;
        EXPECT_EQ(server.Wait(), 1) << c.What;
        std::string said = server.Errors();
        EXPECT_NE(said.find(c.Says), std::string::npos) << c.What << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(ServeThreads, IdenticalJobsRunOnce) {
    lumora::OneJobEach jobs;
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    auto make = [&](std::string& why) {
        ++runs;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        why = "drawn once";
        return false;
    };
    std::vector<std::string> errors(3);
    std::vector<std::thread> callers;
    std::string other;
    callers.emplace_back([&] { jobs.Run("key", make, errors[0]); });
    while (runs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 1; i < 3; ++i) callers.emplace_back([&, i] { jobs.Run("key", make, errors[i]); });
    while (jobs.Joined() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    release = true;
    for (auto& t : callers) t.join();
    EXPECT_EQ(runs, 1);
    for (const auto& e : errors) EXPECT_EQ(e, "drawn once");
    // Once done, the next asks again.
    std::string again;
    jobs.Run("key", make, again);
    EXPECT_EQ(runs, 2);
}

TEST(ServeThreads, TheShareIsBounded) {
    lumora::ThreadShare share(2);
    auto a = share.Take(), b = share.Take();
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(share.Take());
    a.reset();
    EXPECT_TRUE(share.Take());
    EXPECT_EQ(share.Held(), 1u);
}

}  // namespace

namespace {

void Aged(const std::string& path, const std::string& data, time_t secondsAgo) {
    Write(path, data);
    timespec times[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

bool Present(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(ServeCache, TheLeastRecentlyUsedGoFirst) {
    cgmtest::TempDir dir;
    std::string a = dir.File("a"), b = dir.File("b");
    mkdir(a.c_str(), 0700);
    mkdir(b.c_str(), 0700);
    Aged(a + "/oldest.png", std::string(400, 'x'), 400);
    Aged(b + "/older.json", std::string(300, 'x'), 300);
    Aged(a + "/old.svg", std::string(200, 'x'), 200);
    Aged(a + "/.part-writing", std::string(5000, 'x'), 500);  // being written: neither counted nor removed
    lumora::CacheBudget budget({a, b}, 1000);
    budget.Start();  // 900 bytes: within the bound
    EXPECT_EQ(budget.Total(), 900u);
    lumora::CacheBudget::Used(a + "/oldest.png");  // now the newest used
    Aged(b + "/new.png", std::string(250, 'x'), 0);
    budget.Added(b + "/new.png");  // 1150: down to at most 900, the least recently used first
    EXPECT_TRUE(Present(a + "/oldest.png"));
    EXPECT_FALSE(Present(b + "/older.json"));
    EXPECT_TRUE(Present(a + "/old.svg"));
    EXPECT_TRUE(Present(b + "/new.png"));
    EXPECT_TRUE(Present(a + "/.part-writing"));
    EXPECT_EQ(budget.Total(), 850u);
    // A file larger than the whole bound stays until it has been sent.
    Aged(b + "/huge.json", std::string(3000, 'x'), 0);
    budget.Added(b + "/huge.json");
    EXPECT_TRUE(Present(b + "/huge.json"));
    EXPECT_FALSE(Present(a + "/oldest.png"));
}

TEST(ServeCache, FailuresAreRememberedForAWhile) {
    cgmtest::TempDir dir;
    const struct {
        const char* Name;
        time_t Age;
        bool Remembered;
    } cases[] = {{"fresh.failed", 5, true}, {"stale.failed", 700, false}, {"none.failed", -1, false}};
    for (const auto& c : cases) {
        std::string path = dir.File(c.Name);
        if (c.Age >= 0) Aged(path, "timed out: not drawn within 60 s", c.Age);
        std::string reason;
        EXPECT_EQ(lumora::RememberedFailure(path, 600, reason), c.Remembered) << c.Name;
        EXPECT_EQ(reason, c.Remembered ? "timed out: not drawn within 60 s" : "") << c.Name;
        EXPECT_EQ(Present(path), c.Remembered) << c.Name;  // a forgotten one is removed
    }
}

}  // namespace
