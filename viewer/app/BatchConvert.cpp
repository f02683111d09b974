// lumora convert FILE... --out-dir DIR: every file into DIR, several at a
// time. Each file is converted in a child process of its own: the plug-in
// runs one request at a time on one thread, and a file that brings a child
// down fails alone while the rest are still converted.

#include "CommandLine.h"
#include "Convert.h"
#include "Loading.h"
#include "OutputTarget.h"
#include "Quoting.h"
#include "TempFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <thread>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumora {

namespace {

struct Job {
    std::string Input;
    std::string Relative;  // its sub folder below the folder walked ("" or "a/b/")
    std::string Stem;      // Relative and the name its outputs are made from
    std::string Output;    // DIR/<Stem>.<ext>; empty when the job fails at once
    std::string Failure;   // why it fails without being tried
    unsigned Sheets = 0;   // counted before the names are settled; 0: not counted (one output)
};

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
    return true;
}

bool IsCgmName(const std::string& name) { return EndsWithNoCase(name, ".cgm") || EndsWithNoCase(name, ".cgm.gz"); }

// a/b.cgm.gz -> b; x.CGM -> x; y.dat -> y.dat
std::string Stem(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (EndsWithNoCase(name, ".gz")) name.resize(name.size() - 3);
    if (EndsWithNoCase(name, ".cgm")) name.resize(name.size() - 4);
    return name.empty() ? "drawing" : name;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The CGM files under `folder`, with their folder relative to it. Symbolic
// links to folders are not followed (no cycles); the depth is bounded.
void Walk(const std::string& folder, const std::string& relative, int depth,
          std::vector<std::pair<std::string, std::string>>& found, std::vector<std::string>& errors) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        errors.push_back(folder + ": " + std::strerror(errno));
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        std::string path = folder + (folder.back() == '/' ? "" : "/") + n;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth < 64) Walk(path, relative + n + "/", depth + 1, found, errors);
        } else if (IsCgmName(n) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
            found.emplace_back(path, relative);
        }
    }
}

std::string Describe(const std::vector<std::string>& written) {
    if (written.empty()) return std::string();
    if (written.size() == 1) return QuoteName(written[0]);
    return QuoteName(written.front()) + " ... " + QuoteName(written.back()) + " (" + std::to_string(written.size()) +
           " sheets)";
}

// "x-12" -> "x"; "" when the name does not end in "-<digits>".
std::string NumberedFrom(const std::string& stem) {
    size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == stem.size()) return std::string();
    for (size_t i = dash + 1; i < stem.size(); ++i)
        if (stem[i] < '0' || stem[i] > '9') return std::string();
    return stem.substr(0, dash);
}

unsigned DigitsOf(unsigned n) {
    unsigned digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// The files a job writes: one, or one per sheet.
std::vector<std::string> OutputsOf(const Job& job, bool pdf) {
    if (pdf || job.Sheets <= 1) return {job.Output};
    std::vector<std::string> paths;
    unsigned width = DigitsOf(job.Sheets - 1);
    for (unsigned s = 0; s < job.Sheets; ++s) paths.push_back(NumberedPath(job.Output, s, width));
    return paths;
}

// The number of sheets of a file, from a load in a child process of its own
// (a file that brings the loader down costs nothing here); 0 when it does
// not load. Its messages come when the file is converted.
unsigned CountSheets(const Options& options, const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, 2);
        Options o = options;
        o.Quiet = true;
        o.Strict = false;
        o.Trace = false;
        PluginHost host;
        LoadedFile loaded;
        unsigned n = 0;
        if (LoadForCommand(o, input, host, loaded) == kExitDone) n = loaded.Result.Drawing->GetTotalDrawingSheets();
        WriteAll(fds[1], &n, sizeof n);
        _exit(0);
    }
    close(fds[1]);
    unsigned n = 0;
    if (pid > 0) {
        ssize_t got;
        do got = read(fds[0], &n, sizeof n);
        while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof n)) n = 0;
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);
    return n;
}

// Settles every output name before anything is written. A file's outputs
// are <stem>.<ext>, or <stem>-<N>.<ext> for several sheets; where the
// outputs of two files would meet (x.cgm with four sheets makes x-1.png, as
// does x-1.cgm) both keep their whole file name (x.cgm-1.png, x-1.cgm.png);
// what still meets fails.
void SettleNames(std::vector<Job>& jobs, const Options& options, const std::string& dir, const std::string& ext,
                 bool pdf) {
    auto setOutput = [&](Job& job) { job.Output = dir + job.Stem + "." + ext; };
    std::map<std::string, int> uses;
    for (auto& job : jobs)
        if (job.Failure.empty()) ++uses[job.Relative + Stem(job.Input)];
    std::map<std::string, size_t> byStem;
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (!job.Failure.empty()) continue;
        std::string stem = job.Relative + Stem(job.Input);
        job.Stem = uses[stem] > 1 ? job.Relative + BaseName(job.Input) : stem;
        byStem.emplace(job.Stem, i);
        setOutput(job);
    }
    // Only files whose names could meet a numbered output are counted.
    if (!pdf) {
        std::set<size_t> count;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i].Failure.empty()) continue;
            auto it = byStem.find(NumberedFrom(jobs[i].Stem));
            if (it == byStem.end() || it->second == i) continue;
            count.insert(i);
            count.insert(it->second);
        }
        for (size_t i : count) jobs[i].Sheets = CountSheets(options, jobs[i].Input);
    }
    for (int round = 0; round < 2; ++round) {
        std::map<std::string, size_t> owner;
        std::set<size_t> meeting;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i].Failure.empty()) continue;
            for (const auto& path : OutputsOf(jobs[i], pdf)) {
                auto it = owner.emplace(path, i);
                if (!it.second && it.first->second != i) {
                    meeting.insert(i);
                    meeting.insert(it.first->second);
                }
            }
        }
        if (meeting.empty()) return;
        for (size_t i : meeting) {
            jobs[i].Stem = jobs[i].Relative + BaseName(jobs[i].Input);
            setOutput(jobs[i]);
        }
    }
    // Whatever still meets: the later file fails.
    std::map<std::string, size_t> owner;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].Failure.empty()) continue;
        for (const auto& path : OutputsOf(jobs[i], pdf)) {
            auto it = owner.emplace(path, i);
            if (!it.second && it.first->second != i) {
                jobs[i].Failure = "its output " + QuoteName(path) + " is already made from " +
                                  QuoteName(jobs[it.first->second].Input);
                break;
            }
        }
    }
    for (auto& job : jobs)
        if (!job.Failure.empty()) job.Output.clear();
}

// Where a worker's temporaries can be: the folder of its outputs, and its
// copy of a stream in the temporary folder.
void RemoveLeftoversOf(pid_t pid, const Job& job) {
    size_t slash = job.Output.rfind('/');
    RemoveTempNamesOf(pid, slash == std::string::npos ? std::string() : job.Output.substr(0, slash + 1));
    std::string prefix = InputFile::SpoolFolderPrefix(pid);
    size_t cut = prefix.rfind('/');
    std::string folder = prefix.substr(0, cut + 1), start = prefix.substr(cut + 1);
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() == start.size() + 6 && n.compare(0, start.size(), start) == 0) {
            unlink((folder + n + "/input").c_str());
            rmdir((folder + n).c_str());
        }
    }
    closedir(d);
}

void NoteChild(int) {}

}  // namespace

int RunBatchConvert(const Options& options, const ConvertSettings& settings) {
    std::string outDir = options.Get("--out-dir");
    unsigned long long workers = options.Has("-j") ? static_cast<unsigned long long>(options.Number("-j"))
                                                   : ProcessorCount();
    for (const auto& f : options.Files)
        if (f == "-") return UsageError("standard input cannot go with --out-dir; use -o");

    // The files, in the order given; folders walked in name order.
    std::vector<Job> jobs;
    std::vector<std::string> walked;
    for (const auto& arg : options.Files) {
        struct stat st {};
        if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!options.Recursive) {
                Job job;
                job.Input = arg;
                job.Failure = "is a folder; give --recursive to convert the CGM files in it";
                jobs.push_back(job);
                continue;
            }
            walked.push_back(arg);
            std::vector<std::pair<std::string, std::string>> found;
            std::vector<std::string> errors;
            Walk(arg, std::string(), 0, found, errors);
            for (const auto& e : errors) std::fprintf(stderr, "lumora: %s\n", e.c_str());
            for (const auto& f : found) {
                Job job;
                job.Input = f.first;
                job.Relative = f.second;
                jobs.push_back(job);
            }
            if (!errors.empty()) {
                Job job;
                job.Input = arg;
                job.Failure = "some folders could not be read";
                jobs.push_back(job);
            }
            continue;
        }
        Job job;
        job.Input = arg;
        jobs.push_back(job);
    }
    if (jobs.empty()) {
        std::string where;
        for (const auto& w : walked) where += (where.empty() ? "" : ", ") + QuoteName(w);
        std::fprintf(stderr, "lumora: no CGM files found in %s\n", where.c_str());
        return kExitFailed;
    }

    std::string ext = FormatExtension(settings.Format);
    std::string dir = outDir.back() == '/' ? outDir : outDir + "/";
    SettleNames(jobs, options, dir, ext, settings.Format == lmrender::OutputFormat::Pdf);
    std::string reason;
    if (!MakeFolders(outDir, reason)) {
        PrintFileError(outDir, reason);
        return kExitFailed;
    }
    std::set<std::string> folders;
    for (const auto& job : jobs)
        if (!job.Output.empty() && !job.Relative.empty()) folders.insert(dir + job.Relative);
    for (const auto& f : folders) {
        if (!MakeFolders(f, reason)) {
            PrintFileError(f, reason);
            return kExitFailed;
        }
    }

    // Children do the work; the parent starts them, counts them, and on
    // SIGINT, SIGTERM or SIGHUP stops them all and ends by that signal. The
    // signals are held except while the parent waits, so none slips past.
    CatchStopSignals();
    struct sigaction child {};
    child.sa_handler = NoteChild;
    sigemptyset(&child.sa_mask);
    sigaction(SIGCHLD, &child, nullptr);
    sigset_t held, waiting;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &waiting);
    sigdelset(&waiting, SIGCHLD);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waiting, s);

    size_t total = jobs.size(), next = 0, failed = 0;
    std::map<pid_t, size_t> children;
    std::string counter = "/" + std::to_string(total) + "] ";
    auto progress = [&](size_t index, const std::string& text) {
        if (!options.Quiet) std::fprintf(stderr, "lumora: [%zu%s%s\n", index + 1, counter.c_str(), text.c_str());
    };
    auto stopAll = [&](int signal) {
        // The same signal: the workers catch it as their parent did (one
        // ignored from the start would have stopped nothing here).
        for (const auto& c : children) kill(c.first, signal);
        for (const auto& c : children) {
            while (waitpid(c.first, nullptr, 0) < 0 && errno == EINTR) {
            }
            RemoveLeftoversOf(c.first, jobs[c.second]);
        }
        DieBySignal(signal);
    };
    unsigned forkFailures = 0;
    while (next < total || !children.empty()) {
        if (StopSignal()) stopAll(StopSignal());
        while (next < total && children.size() < workers && !StopSignal()) {
            size_t index = next;
            const Job& job = jobs[index];
            if (!job.Failure.empty()) {
                ++next;
                PrintFileError(job.Input, job.Failure);
                progress(index, QuoteName(job.Input) + " failed");
                ++failed;
                continue;
            }
            std::fflush(stdout);
            std::fflush(stderr);
            pid_t pid = fork();
            if (pid < 0) {
                // Out of processes or memory for now: wait for a worker to
                // finish, or with none running, a moment.
                if (children.empty() && ++forkFailures > 50) {
                    ++next;
                    PrintFileError(job.Input, std::string("cannot start a worker: ") + std::strerror(errno));
                    progress(index, QuoteName(job.Input) + " failed");
                    ++failed;
                    continue;
                }
                if (children.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                break;
            }
            if (pid == 0) {
                InstallTempFileCleanup();
                signal(SIGCHLD, SIG_DFL);
                sigprocmask(SIG_UNBLOCK, &held, nullptr);
                std::vector<std::string> written;
                int status = ConvertFile(options, settings, job.Input, job.Output, false, &written);
                progress(index, status == kExitDone ? QuoteName(job.Input) + " -> " + Describe(written)
                                                    : QuoteName(job.Input) + " failed");
                std::fflush(stdout);
                std::fflush(stderr);
                _exit(status == kExitDone ? 0 : 1);
            }
            forkFailures = 0;
            ++next;
            children[pid] = index;
        }
        if (children.empty()) continue;
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0) {
            // Nothing finished: sleep until a child ends or a stop signal comes.
            sigsuspend(&waiting);
            continue;
        }
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = children.find(pid);
        if (it == children.end()) continue;
        size_t index = it->second;
        children.erase(it);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
        ++failed;
        if (WIFSIGNALED(status)) {
            RemoveLeftoversOf(pid, jobs[index]);
            PrintFileError(jobs[index].Input, std::string("the worker stopped on signal ") +
                                                  std::to_string(WTERMSIG(status)) + " (" +
                                                  strsignal(WTERMSIG(status)) + ")");
            progress(index, QuoteName(jobs[index].Input) + " failed");
        }
    }
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
    if (!options.Quiet)
        std::fprintf(stderr, "lumora: converted %zu of %zu files; %zu failed\n", total - failed, total, failed);
    return failed ? kExitFailed : kExitDone;
}

}  // namespace lumora
