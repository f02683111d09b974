#pragma once
// The server's request threads and what keeps them free for the pages: a
// fixed number of threads, a deadline for each request's header, a share of
// the threads that may wait on a worker, and one render for identical
// requests that come together.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora {

// httplib's task queue, with a watch on every connection: its request header
// must arrive whole within `headerSeconds` of the connection's start or of
// the previous answer (the keep-alive wait counted too), else the connection
// is shut. A client that sends a header line every few seconds thus holds a
// thread for that long at most, never for good.
//
// httplib hands the queue a closure, not the socket: the socket is found
// when the connection is queued, as the one connected to `port` that is not
// watched yet (the queue is fed by the one accepting thread, right after its
// accept), and held by a duplicate descriptor of its own, so that the watch
// never shuts a later connection that reuses the number.
class RequestThreads : public httplib::TaskQueue {
public:
    RequestThreads(size_t threads, int port, double headerSeconds);
    ~RequestThreads() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Called on the thread that serves a request. The header is in: no
    // deadline until the answer.
    static void HeaderRead();
    // The body may take this long from now (an upload).
    static void AllowSeconds(double seconds);
    // The answer is sent: the next header gets its deadline. `close` ends the
    // connection instead (a request whose body is left unread): the answer is
    // sent first and the client's remaining bytes are read and dropped for a
    // moment, so that it sees the answer rather than a reset.
    static void AnswerSent(bool close);

    struct Connection;

private:
    void Run();
    void Watch();
    std::shared_ptr<Connection> Find();

    int Port;
    std::chrono::steady_clock::duration Header;
    std::mutex Lock;
    std::condition_variable Ready;
    std::condition_variable Tick;
    bool Stopping = false;
    std::deque<std::pair<std::function<void()>, std::shared_ptr<Connection>>> Jobs;
    std::vector<std::shared_ptr<Connection>> Open;
    std::vector<std::thread> Threads;
    std::thread Watcher;
};

// A share of the request threads: at most `size` requests may hold one at
// once (those that wait on a worker or send a large file), so that the
// others are always left for the pages, the list and what the cache holds.
class ThreadShare {
public:
    explicit ThreadShare(unsigned size) : Size(size) {}
    // A hold on one place, released when the last copy goes; null when the
    // share is taken whole.
    std::shared_ptr<void> Take();
    unsigned Held();

private:
    std::mutex Lock;
    unsigned Size;
    unsigned Used = 0;
};

// Identical requests that come together share one job: the first runs
// `make`, the others wait for it and get its outcome.
class OneJobEach {
public:
    bool Run(const std::string& key, const std::function<bool(std::string&)>& make, std::string& error);
    // How many callers have waited for another's job so far.
    unsigned Joined();

private:
    struct Pending {
        bool Done = false;
        bool Ok = false;
        std::string Error;
    };
    std::mutex Lock;
    std::condition_variable Finished;
    std::map<std::string, std::shared_ptr<Pending>> Running;
    unsigned Waited = 0;
};

}  // namespace lumora
