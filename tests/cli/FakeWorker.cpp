// A stand-in for lumora as a pool worker, so that tests can make a worker
// fail on purpose while the program people run has no such switch. It runs
// lumora's own worker loop and command table, and fails as the name of the
// file its job names says:
//   crash-*    prints a line, then kills itself (SIGKILL)
//   hang-*     never ends
//   hog-*      allocates memory without end
//   garbage-*  answers with bytes that are no result frame
//   huge-*     answers with a result head whose length passes the limit
//   broken-*   answers with a frame whose output count passes its limit
//   short-*    answers with a frame whose line runs past the body's end
// Any other job runs as lumora runs it. The four that answer wrongly then
// wait, so that the pool, not their end, must notice.
// Started without the worker command it is lumora's command line, and a
// batch it runs starts this program as its workers.

#include "cli/Commands.h"
#include "pool/JobResult.h"
#include "output/TempFiles.h"
#include "util/Files.h"
#include "pool/WorkerPool.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kJobDescriptor = 3;

void Answer(const std::string& bytes) {
    std::fflush(stdout);
    std::fflush(stderr);
    ssize_t ignored = write(kJobDescriptor, bytes.data(), bytes.size());
    (void)ignored;
    for (;;) pause();
}

std::string Frame(const std::string& body) {
    std::string frame(lumora::kResultMagic, sizeof lumora::kResultMagic);
    lumora::PutWord(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

void Fail(const std::string& name, const std::string& argument) {
    using lumora::PutWord;
    if (name.compare(0, 6, "crash-") == 0) {
        std::fprintf(stderr, "about to crash on %s\n", argument.c_str());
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
    if (name.compare(0, 8, "garbage-") == 0) Answer("this is no result frame\n");
    if (name.compare(0, 5, "huge-") == 0) {
        std::string head(lumora::kResultMagic, sizeof lumora::kResultMagic);
        PutWord(head, 0xffffffffu);
        Answer(head);
    }
    if (name.compare(0, 7, "broken-") == 0) {
        std::string body;
        PutWord(body, 0);           // exit status
        PutWord(body, 0xfffffff0);  // outputs
        Answer(Frame(body));
    }
    if (name.compare(0, 6, "short-") == 0) {
        std::string body;
        PutWord(body, 0);     // exit status
        PutWord(body, 0);     // no outputs
        PutWord(body, 1);     // one warning
        PutWord(body, 1000);  // of 1000 bytes, of which 3 follow
        body += "abc";
        Answer(Frame(body));
    }
}

int FakeJob(const std::vector<std::string>& job) {
    for (const auto& a : job) {
        size_t slash = a.rfind('/');
        Fail(slash == std::string::npos ? a : a.substr(slash + 1), a);
    }
    return lumora::RunWorkerJob(job);
}

}  // namespace

int main(int argc, char** argv) {
    lumora::OpenClosedStandardDescriptors();
    lumora::InstallTempFileCleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == lumora::kWorkerCommand)
        return lumora::RunPoolWorker(std::vector<std::string>(args.begin() + 1, args.end()), FakeJob);
    return lumora::RunCommandLine(args, "(fake worker)");
}
