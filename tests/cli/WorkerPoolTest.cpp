// The pool of warm lumora workers: jobs from several threads, output caught
// per job, and workers that crash, hang or grow replaced while the pool goes
// on. The faults come from the test hook of the worker (LUMORA_TEST_FAULTS:
// a job naming crash-*, hang-* or hog-*).

#include "CliSupport.h"
#include "pool/WorkerPool.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace clitest {
namespace {

using lumora::WorkerLimits;
using lumora::WorkerPool;
using lumora::WorkResult;
using How = WorkResult::Outcome;

struct FaultsOn {
    FaultsOn() { setenv("LUMORA_TEST_FAULTS", "1", 1); }
    ~FaultsOn() { unsetenv("LUMORA_TEST_FAULTS"); }
};

TEST(WorkerPool, AFailedWorkerIsReplacedAndTheNextJobRuns) {
    FaultsOn faults;
    Scratch dir;
    WriteFile(dir.File("good.cgm"), Metafile(1));
    for (const char* name : {"crash-a.cgm", "hang-b.cgm", "hog-c.cgm"}) WriteFile(dir.File(name), Metafile(1));
    struct Case {
        const char* File;
        double Timeout;
        uint64_t Memory;
        How Expected;
        const char* Message;  // in what the job wrote to standard error
    };
    const Case cases[] = {
        {"crash-a.cgm", 0, 0, How::Crashed, "about to crash on"},
        {"hang-b.cgm", 0.5, 0, How::TimedOut, ""},
        {"hog-c.cgm", 0, 64ull << 20, How::OutOfMemory, ""},
    };
    for (const auto& c : cases) {
        WorkerLimits limits;
        limits.TimeoutSeconds = c.Timeout;
        limits.MaxMemoryBytes = c.Memory;
        WorkerPool pool(1, limits, LUMORA_EXE);
        WorkResult bad = pool.Run({"dump", dir.File(c.File), "-o", "-"});
        EXPECT_EQ(bad.How, c.Expected) << c.File << ": " << lumora::OutcomeName(bad.How) << "\n" << bad.Messages;
        EXPECT_NE(bad.Messages.find(c.Message), std::string::npos) << c.File << ": " << bad.Messages;
        EXPECT_GT(bad.Worker, 0);
        // The one worker was replaced: the next job runs whole.
        WorkResult next = pool.Run({"dump", dir.File("good.cgm"), "-o", "-"});
        EXPECT_EQ(next.How, How::Done) << c.File << ": " << next.Messages;
        EXPECT_NE(next.Worker, bad.Worker);
        EXPECT_NE(next.Output.find("\"sheets\""), std::string::npos) << next.Output.substr(0, 200);
    }
}

TEST(WorkerPool, JobsFromSeveralThreadsEachGetTheirOwnOutput) {
    Scratch dir;
    // Two drawings whose dumps differ, and a file that fails.
    WriteFile(dir.File("one.cgm"), Metafile(1));
    WriteFile(dir.File("three.cgm"), Metafile(3));
    const std::string files[] = {dir.File("one.cgm"), dir.File("three.cgm"), dir.File("missing.cgm")};
    std::string expected[2];
    for (int i = 0; i < 2; ++i) {
        Outcome direct = Lumora(dir, {"dump", files[i]});
        ASSERT_EQ(direct.Status, 0) << direct.Err;
        expected[i] = direct.Out;
    }
    ASSERT_NE(expected[0], expected[1]);

    WorkerPool pool(2, WorkerLimits(), LUMORA_EXE);
    const int threads = 4, jobsEach = 9;
    std::vector<WorkResult> results(threads * jobsEach);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            for (int j = 0; j < jobsEach; ++j)
                results[t * jobsEach + j] = pool.Run({"dump", files[(t + j) % 3], "-o", "-"});
        });
    }
    for (auto& t : running) t.join();
    for (int t = 0; t < threads; ++t) {
        for (int j = 0; j < jobsEach; ++j) {
            const WorkResult& r = results[t * jobsEach + j];
            int which = (t + j) % 3;
            if (which < 2) {
                EXPECT_EQ(r.How, How::Done) << r.Messages;
                EXPECT_EQ(r.ExitCode, 0);
                EXPECT_EQ(r.Output, expected[which]);
                EXPECT_EQ(r.Messages, "");
            } else {
                EXPECT_EQ(r.How, How::Failed);
                EXPECT_EQ(r.ExitCode, 1);
                EXPECT_EQ(r.Output, "");
                EXPECT_EQ(r.Messages.find("lumora: " + files[2] + ": No such file or directory"), 0u) << r.Messages;
            }
        }
    }
    // A wrong command line is the command's own usage error.
    WorkResult usage = pool.Run({"convert", files[0]});
    EXPECT_EQ(usage.How, How::Failed);
    EXPECT_EQ(usage.ExitCode, 2);
    EXPECT_NE(usage.Messages.find("try lumora --help"), std::string::npos) << usage.Messages;
}

TEST(WorkerPool, ConvertsInAWarmWorkerAndStopsOnASignal) {
    Scratch dir;
    WriteFile(dir.File("a.cgm"), Metafile(2));
    WorkerPool pool(1, WorkerLimits(), LUMORA_EXE);
    for (int i = 0; i < 2; ++i) {
        WorkResult r = pool.Run({"convert", dir.File("a.cgm"), "-o", dir.File("out.svg")});
        EXPECT_EQ(r.How, How::Done) << r.Messages;
        EXPECT_EQ(dir.FilesUnder("."), std::vector<std::string>({"a.cgm", "out-0.svg", "out-1.svg"}));
    }
    // A stopped worker gives way to a new one.
    pool.Signal(SIGTERM);
    WorkResult after = pool.Run({"dump", dir.File("a.cgm"), "-o", "-"});
    EXPECT_EQ(after.How, How::Done) << after.Messages;
}

}  // namespace
}  // namespace clitest
