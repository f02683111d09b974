// The pool of warm lumora workers: jobs from several threads, output and
// result caught per job, and workers that crash, hang, grow or answer with no
// result replaced while the pool goes on. The faults come from the stand-in
// worker (FakeWorker.cpp: a job naming crash-*, hang-*, hog-*, garbage-*, ...).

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

const lumora::WorkerCommand kLumora{LUMORA_EXE, {lumora::kWorkerCommand}};
const lumora::WorkerCommand kFake{FAKE_WORKER_EXE, {lumora::kWorkerCommand}};

TEST(WorkerPool, AFailedWorkerIsReplacedAndTheNextJobRuns) {
    Scratch dir;
    WriteFile(dir.File("good.cgm"), Metafile(1));
    struct Case {
        const char* File;
        double Timeout;
        uint64_t Memory;
        How Expected;
        const char* Message;    // in what the job wrote to standard error
        const char* Malformed;  // in what the pool found wrong with the answer
    };
    const Case cases[] = {
        {"crash-a.cgm", 0, 0, How::Crashed, "about to crash on", ""},
        {"hang-b.cgm", 0.5, 0, How::TimedOut, "", ""},
        {"hog-c.cgm", 0, 64ull << 20, How::OutOfMemory, "", ""},
        {"garbage-d.cgm", 0, 0, How::Crashed, "", "no result frame where one was due"},
        {"huge-e.cgm", 0, 0, How::Crashed, "", "a result of 4294967295 bytes, more than 16777216"},
        {"broken-f.cgm", 0, 0, How::Crashed, "", "4294967280 outputs, more than 1048576"},
        {"short-g.cgm", 0, 0, How::Crashed, "", "the result ends early"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File(c.File), Metafile(1));
        WorkerLimits limits;
        limits.TimeoutSeconds = c.Timeout;
        limits.MaxMemoryBytes = c.Memory;
        WorkerPool pool(kFake, 1, limits);
        WorkResult bad = pool.Run({"dump", dir.File(c.File), "-o", "-"});
        EXPECT_EQ(bad.How, c.Expected) << c.File << ": " << lumora::OutcomeName(bad.How) << "\n" << bad.Messages;
        EXPECT_NE(bad.Messages.find(c.Message), std::string::npos) << c.File << ": " << bad.Messages;
        EXPECT_NE(bad.Malformed.find(c.Malformed), std::string::npos) << c.File << ": " << bad.Malformed;
        EXPECT_EQ(bad.Malformed.empty(), !*c.Malformed) << c.File;
        EXPECT_GT(bad.Worker, 0);
        // A real job under the short --timeout would race its new worker's
        // start: the batch tests run the next file after a stopped one.
        if (c.Timeout > 0) continue;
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

    WorkerPool pool(kLumora, 2, WorkerLimits());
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
                EXPECT_EQ(r.Error.find(files[2] + ": No such file or directory"), 0u) << r.Error;
            }
        }
    }
    // A wrong command line is the command's own usage error.
    WorkResult usage = pool.Run({"convert", files[0]});
    EXPECT_EQ(usage.How, How::Failed);
    EXPECT_EQ(usage.ExitCode, 2);
    EXPECT_NE(usage.Messages.find("try lumora --help"), std::string::npos) << usage.Messages;
    EXPECT_EQ(usage.Error, "give -o OUT.png, OUT.svg, OUT.pdf or -o - with --format");
    // So is a command no worker takes.
    WorkResult serve = pool.Run({"serve", dir.File(".")});
    EXPECT_EQ(serve.ExitCode, 2);
    EXPECT_EQ(serve.Error, "serve is no job for a worker");
}

// The answer of a job tells the files written, the warnings and the error,
// whatever the file names hold.
TEST(WorkerPool, TheResultTellsOutputsWarningsAndTheError) {
    Scratch dir;
    WriteFile(dir.File("a.cgm"), Metafile(2));
    WriteFile(dir.File("cut.cgm"), Metafile(1, true, false));  // no END METAFILE: a warning
    WriteFile(dir.File("x: warning: y.cgm"), Bytes{'n', 'o', 't', ' ', 'c', 'g', 'm'});
    WorkerPool pool(kLumora, 1, WorkerLimits());

    WorkResult two = pool.Run({"convert", dir.File("a.cgm"), "-o", dir.File("a.svg")});
    ASSERT_EQ(two.How, How::Done) << two.Messages;
    ASSERT_EQ(two.Written.size(), 2u);
    EXPECT_EQ(two.Written[0].Path, dir.File("a-0.svg"));
    EXPECT_EQ(two.Written[1].Path, dir.File("a-1.svg"));
    EXPECT_EQ(two.Written[1].Sheets, 1u);
    EXPECT_TRUE(two.Warnings.empty());
    EXPECT_EQ(two.Error, "");

    // --quiet keeps the warning off standard error, not out of the result.
    WorkResult cut = pool.Run({"convert", dir.File("cut.cgm"), "-o", dir.File("cut.pdf"), "--quiet"});
    ASSERT_EQ(cut.How, How::Done) << cut.Messages;
    EXPECT_EQ(cut.Messages, "");
    ASSERT_EQ(cut.Warnings.size(), 1u);
    EXPECT_EQ(cut.Warnings[0].find(dir.File("cut.cgm") + ": warning: damaged, 1 problem"), 0u) << cut.Warnings[0];
    EXPECT_EQ(cut.Written.size(), 1u);

    WorkResult odd = pool.Run({"convert", dir.File("x: warning: y.cgm"), "-o", dir.File("x.png"), "--quiet"});
    EXPECT_EQ(odd.How, How::Failed);
    EXPECT_TRUE(odd.Warnings.empty());
    EXPECT_EQ(odd.Error.find(dir.File("x: warning: y.cgm") + ": not a CGM file"), 0u) << odd.Error;
    EXPECT_NE(odd.Messages.find("lumora: " + odd.Error + "\n"), std::string::npos) << odd.Messages;
}

TEST(WorkerPool, ConvertsInAWarmWorkerAndStopsOnASignal) {
    Scratch dir;
    WriteFile(dir.File("a.cgm"), Metafile(2));
    WorkerPool pool(kLumora, 1, WorkerLimits());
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
