// The job runner's limits: a job that crashes, runs too long or asks for too
// much memory reports so, and the runner goes on. The runner starts the
// program it runs in, so this program's main answers job lines itself.

#include "ServePool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using lumora::ServeLimits;
using lumora::ServePool;
using lumora::ServeResult;

TEST(JobRunner, OutcomesOfJobs) {
    ServePool pool(2, ServeLimits{3, 256u << 20});
    const struct {
        const char* Job;
        ServeResult::Outcome How;
    } cases[] = {
        {"job-echo", ServeResult::Outcome::Done},       {"job-fail", ServeResult::Outcome::Failed},
        {"job-crash", ServeResult::Outcome::Crashed},   {"job-sleep", ServeResult::Outcome::TimedOut},
        {"job-hog", ServeResult::Outcome::OutOfMemory},
    };
    for (const auto& c : cases) {
        ServeResult r = pool.Run({c.Job, "hello"});
        EXPECT_EQ(static_cast<int>(r.How), static_cast<int>(c.How)) << c.Job << ": " << r.Messages;
        if (c.How == ServeResult::Outcome::TimedOut) {
            EXPECT_LT(r.Seconds, 10.0);
        }
    }
    ServeResult r = pool.Run({"job-echo", "again"});
    EXPECT_EQ(r.Output, "again\n");
    EXPECT_EQ(r.Messages, "to standard error\n");
    r = pool.Run({"job-fail", "x"});
    EXPECT_EQ(r.ExitCode, 3);
}

TEST(JobRunner, AtMostWorkersRunAtOnce) {
    ServePool pool(2, ServeLimits{20, 0});
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { pool.Run({"job-nap", "x"}); });
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.8);  // four naps of 0.4 s, two at a time
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strncmp(argv[1], "job-", 4) == 0) {
        std::string job = argv[1];
        if (job == "job-echo") {
            std::printf("%s\n", argv[2]);
            std::fprintf(stderr, "to standard error\n");
            return 0;
        }
        if (job == "job-fail") return 3;
        if (job == "job-crash") std::raise(SIGSEGV);
        if (job == "job-sleep") std::this_thread::sleep_for(std::chrono::seconds(60));
        if (job == "job-nap") std::this_thread::sleep_for(std::chrono::milliseconds(400));
        if (job == "job-hog") {
            // Until the address-space limit: the uncaught bad_alloc ends it.
            std::vector<char*> blocks;
            for (;;) {
                char* b = new char[16u << 20];
                std::memset(b, 1, 16u << 20);
                blocks.push_back(b);
            }
        }
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
