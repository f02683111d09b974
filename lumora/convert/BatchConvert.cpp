// lumora convert FILE... --out-dir DIR: every file into DIR, several at a
// time. The files are converted by a pool of warm workers (lumora processes
// that start the renderer once and convert one file after another): the
// plug-in runs one request at a time on one thread, and a file that brings
// its worker down, hangs or grows past the limits fails alone while a new
// worker takes the rest.

#include "cli/CommandLine.h"
#include "convert/Convert.h"
#include "hosting/Loading.h"
#include "output/OutputTarget.h"
#include "output/TempFiles.h"
#include "pool/WorkerPool.h"
#include "util/Files.h"
#include "util/Quoting.h"
#include "util/Text.h"
#include "util/Threads.h"
#include "du/Hash.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <system_error>
#include <fcntl.h>
#include <map>
#include <memory>
#include <thread>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumora {

namespace {

struct Job {
    std::string Input;
    std::string Relative;   // its sub folder below the folder walked ("" or "a/b/")
    std::string Stem;       // Relative and the name its outputs are made from
    std::string Output;     // DIR/<Stem>.<ext>; empty when the job fails at once
    std::string Failure;    // why it fails without being tried
    std::string ShardKey;   // its relative path: below the folder walked, or as given
    bool UpToDate = false;  // --update: its outputs are newer than it
    unsigned Sheets = 0;    // counted before the names are settled; 0: not counted (one output)
};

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

std::string Describe(const std::vector<WrittenFile>& written) {
    if (written.empty()) return std::string();
    if (written.size() == 1) return QuoteName(written[0].Path);
    return QuoteName(written.front().Path) + " ... " + QuoteName(written.back().Path) + " (" +
           std::to_string(written.size()) + " sheets)";
}

// "x-12" -> "x"; "" when the name does not end in "-<digits>".
std::string NumberedFrom(const std::string& stem) {
    size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == stem.size()) return std::string();
    for (size_t i = dash + 1; i < stem.size(); ++i)
        if (stem[i] < '0' || stem[i] > '9') return std::string();
    return stem.substr(0, dash);
}

// The files a job writes: one, or one per sheet.
std::vector<std::string> OutputsOf(const Job& job, bool pdf) {
    if (pdf || job.Sheets <= 1) return {job.Output};
    std::vector<std::string> paths;
    unsigned width = DigitCount(job.Sheets - 1);
    for (unsigned s = 0; s < job.Sheets; ++s) paths.push_back(NumberedPath(job.Output, s, width));
    return paths;
}

// The number of sheets of a file, from a load in a child process of its own
// under the limits of a worker (--timeout, --max-memory: a file that brings
// the loader down, or past a limit, costs nothing here); 0 when it does not
// load. Its messages come when the file is converted.
unsigned CountSheets(const Options& options, const std::string& input, const WorkerLimits& limits) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, 2);
        ApplyMemoryLimit(limits.MaxMemoryBytes);
        double seconds = std::ceil(std::min(limits.TimeoutSeconds, 1e6));
        alarm(seconds >= 1 ? static_cast<unsigned>(seconds) : 1u);  // SIGALRM ends it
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
                 bool pdf, const WorkerLimits& limits) {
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
        for (size_t i : count) jobs[i].Sheets = CountSheets(options, jobs[i].Input, limits);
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

// The share of --shard: FNV-1a (64 bits) of the relative path's bytes,
// modulo N. Stable across machines, runs and versions: it is part of the
// interface (docs/batch.md, --shard).
uint64_t ShardHash(const std::string& key) { return du::Fnv1a64(key.data(), key.size()); }

bool ParseShard(const std::string& text, unsigned long long& k, unsigned long long& n) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    // Shards count from 1, as split -n l/K/N does.
    return ParseCount(text.substr(0, slash), 1000000, k) && ParseCount(text.substr(slash + 1), 1000000, n) && n > 0 &&
           k >= 1 && k <= n;
}

// "800M", "2G", "1.5g", "1048576": bytes, with binary multiples.
bool ParseSize(const std::string& text, uint64_t& bytes) {
    size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    double number = 0;
    if (!ParseReal(text.substr(0, end), 0, 1e18, number)) return false;
    std::string unit = text.substr(end);
    for (auto& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (unit.size() > 1 && (unit.substr(1) == "B" || unit.substr(1) == "IB")) unit.resize(1);
    double scale = unit.empty() || unit == "B" ? 1
                   : unit == "K"               ? 1024.0
                   : unit == "M"               ? 1048576.0
                   : unit == "G"               ? 1073741824.0
                   : unit == "T"               ? 1099511627776.0
                                               : 0;
    double value = number * scale;
    if (scale == 0 || value < 16.0 * 1048576 || value > 1125899906842624.0) return false;
    bytes = static_cast<uint64_t>(value);
    return true;
}

bool NotOlder(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
           (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec);
}

// --update: a job is done when its output, or the first of its numbered
// outputs (put in place after the others), is a file no older than the
// input. Outputs are renamed into place whole, so one that exists is whole.
bool IsUpToDate(const Job& job) {
    struct stat input {
    }, output{};
    if (stat(job.Input.c_str(), &input) != 0) return false;
    std::vector<std::string> candidates = {job.Output};
    for (unsigned width = 1; width <= DigitCount(lm2d::DrawingData::kMaxSheets - 1); ++width)
        candidates.push_back(NumberedPath(job.Output, 0, width));
    for (const auto& c : candidates)
        if (stat(c.c_str(), &output) == 0 && S_ISREG(output.st_mode) && NotOlder(output, input)) return true;
    return false;
}

// Files done, rate and time left on one line of a terminal, redrawn at most
// ten times a second; messages go above it.
class ProgressBar {
public:
    ProgressBar(bool shown, size_t total) : Shown(shown), Total(total), Start(std::chrono::steady_clock::now()) {}

    // Prints `text` (whole lines) above the bar.
    void Print(const std::string& text) {
        if (text.empty()) return;
        if (Shown && Drawn) std::fputs("\r\033[K", stderr);
        std::fputs(text.c_str(), stderr);
        Drawn = false;
    }
    void Update(size_t done, bool force = false) {
        if (!Shown) return;
        auto now = std::chrono::steady_clock::now();
        if (!force && Drawn && now - Last < std::chrono::milliseconds(100)) return;
        Last = now;
        double seconds = std::chrono::duration<double>(now - Start).count();
        double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const int width = 24;
        int filled = Total ? static_cast<int>(static_cast<double>(width) * static_cast<double>(done) /
                                              static_cast<double>(Total))
                           : width;
        char left[32] = "--:--";
        if (rate > 0) {
            long long s = static_cast<long long>(static_cast<double>(Total - done) / rate + 0.5);
            std::snprintf(left, sizeof left, "%lld:%02lld", s / 60, s % 60);
        }
        std::fprintf(stderr, "\r\033[Klumora: [%s%s] %zu/%zu files, %.1f/s, %s left", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), done, Total, rate, left);
        std::fflush(stderr);
        Drawn = true;
    }
    void Clear() {
        if (Shown && Drawn) std::fputs("\r\033[K", stderr);
        Drawn = false;
    }

private:
    bool Shown;
    size_t Total;
    std::chrono::steady_clock::time_point Start, Last;
    bool Drawn = false;
};

// The options a worker's convert takes from the batch's command line: the
// drawing options, not the batch's own.
std::vector<std::string> ForwardedOptions(const Options& options) {
    static const std::set<std::string> batchOnly = {"--out-dir", "-j",        "--update",     "--report",
                                                    "--shard",   "--timeout", "--max-memory", "--print-outputs",
                                                    "-o",        "--format"};
    std::vector<std::string> args;
    for (const auto& v : options.Values) {
        if (batchOnly.count(v.first)) continue;
        size_t count = 0;
        const OptionSpec* table = OptionTable(count);
        for (size_t i = 0; i < count; ++i) {
            if (v.first != table[i].Name) continue;
            args.push_back(table[i].Kind == OptionKind::Flag ? v.first : v.first + "=" + v.second);
        }
    }
    if (options.Trace) args.push_back("--trace");
    if (options.Strict) args.push_back("--strict");
    // The worker's result holds the warnings either way.
    if (options.Quiet) args.push_back("--quiet");
    return args;
}

// A batch's settings from its command line and the files it converts, with
// every output name settled.
struct BatchPlan {
    unsigned long long Workers = 1;
    unsigned long long ShardK = 1, ShardN = 1;  // shard K of N, K from 1
    WorkerLimits Limits;
    std::string Ext;
    std::vector<Job> Jobs;
    size_t ToConvert = 0;  // the jobs a worker runs: not failed at once, not up to date
};

// Reads the batch's own options into `plan`; kExitDone, or a usage error's
// status after printing it.
int ReadBatchOptions(const Options& options, const ConvertSettings& settings, BatchPlan& plan) {
    plan.Workers = options.Has("-j") ? static_cast<unsigned long long>(options.Number("-j")) : ProcessorCount();
    for (const auto& f : options.Files)
        if (f == "-") return UsageError("standard input cannot go with --out-dir; use -o");
    if (options.Has("--shard") && !ParseShard(options.Get("--shard"), plan.ShardK, plan.ShardN))
        return UsageError("--shard takes K/N with N from 1 to 1000000 and K from 1 to N, not '" +
                          QuoteName(options.Get("--shard")) + "'");
    plan.Limits.TimeoutSeconds = options.Number("--timeout", kDefaultTimeoutSeconds);
    if (options.Has("--max-memory") && !ParseSize(options.Get("--max-memory"), plan.Limits.MaxMemoryBytes))
        return UsageError("--max-memory takes a size from 16M to 1024T like 800M or 2G, not '" +
                          QuoteName(options.Get("--max-memory")) + "'");
    plan.Ext = FormatExtension(settings.Format);
    return kExitDone;
}

// The folder below DIR that mirrors a folder argument when several are
// walked: the argument's path without its root, "." and ".." ("in/a" for
// "./in/a/", "data/a" for "/data/a"), with a final "/"; "" for ".".
std::string MirrorFolder(const std::string& arg) {
    std::string out;
    size_t at = 0;
    while (at <= arg.size()) {
        size_t slash = arg.find('/', at);
        if (slash == std::string::npos) slash = arg.size();
        std::string part = arg.substr(at, slash - at);
        if (!part.empty() && part != "." && part != "..") out += part + "/";
        at = slash + 1;
    }
    return out;
}

// The files, in the order given; folders walked in name order. Folders
// walked are added to `walked`. The outputs of one folder walked mirror its
// tree in DIR; of several, each folder's tree below its own path, so that
// the same name in two of them makes two outputs.
std::vector<Job> FindJobs(const Options& options, std::vector<std::string>& walked) {
    std::vector<Job> jobs;
    size_t folders = 0;
    if (options.Recursive) {
        for (const auto& arg : options.Files) {
            struct stat st {};
            if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ++folders;
        }
    }
    auto failing = [&](const std::string& arg, const char* why) {
        Job job;
        job.Input = job.ShardKey = arg;
        job.Failure = why;
        jobs.push_back(job);
    };
    for (const auto& arg : options.Files) {
        struct stat st {};
        bool folder = stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!folder) {
            Job job;
            job.Input = job.ShardKey = arg;
            jobs.push_back(job);
        } else if (!options.Recursive) {
            failing(arg, "is a folder; give --recursive to convert the CGM files in it");
        } else {
            walked.push_back(arg);
            std::vector<std::pair<std::string, std::string>> found;
            std::vector<std::string> errors;
            WalkCgmFiles(
                arg,
                [&](const WalkedFile& f) {
                    found.emplace_back(f.Path, f.Folder);
                    return true;
                },
                &errors);
            for (const auto& e : errors) std::fprintf(stderr, "lumora: %s\n", e.c_str());
            std::string mirror = folders > 1 ? MirrorFolder(arg) : std::string();
            for (const auto& f : found) {
                Job job;
                job.Input = f.first;
                job.Relative = mirror + f.second;
                job.ShardKey = job.Relative + BaseName(f.first);
                jobs.push_back(job);
            }
            if (!errors.empty()) failing(arg, "some folders could not be read");
        }
    }
    return jobs;
}

// Plans the batch: its options, its files, their output names over every
// file (so that each shard names its files as one whole run would), the
// shard's share, the output folders made, and what --update skips.
// kExitDone, or the status to end with after printing why.
int PlanBatch(const Options& options, const ConvertSettings& settings, BatchPlan& plan) {
    int status = ReadBatchOptions(options, settings, plan);
    if (status != kExitDone) return status;
    std::vector<std::string> walked;
    plan.Jobs = FindJobs(options, walked);
    if (plan.Jobs.empty()) {
        std::string where;
        for (const auto& w : walked) where += (where.empty() ? "" : ", ") + QuoteName(w);
        std::fprintf(stderr, "lumora: no CGM files found in %s\n", where.c_str());
        return kExitFailed;
    }
    // A report named like an input would replace that file: `--report *.cgm`
    // with the report's name left out takes the first CGM file as the report.
    // Refused as -o refuses its input; every file found counts, those of
    // other shards too.
    if (options.Has("--report")) {
        const std::string& report = options.Get("--report");
        if (EndsWithNoCase(report, ".cgm") || EndsWithNoCase(report, ".cgm.gz"))
            return UsageError(QuoteName(report) + ": is a CGM file's name; choose another report");
        for (const auto& job : plan.Jobs) {
            struct stat in {};
            if (stat(job.Input.c_str(), &in) == 0 && S_ISREG(in.st_mode) && IsSameFile(report, in.st_dev, in.st_ino))
                return UsageError(QuoteName(report) + ": is an input file; choose another report");
        }
    }
    std::string outDir = options.Get("--out-dir");
    std::string dir = outDir.back() == '/' ? outDir : outDir + "/";
    // The sheets are counted under the limits the conversion will have.
    WorkerLimits limits = plan.Limits;
    if (limits.MaxMemoryBytes == 0)
        limits.MaxMemoryBytes = DefaultMemoryLimit(static_cast<unsigned>(std::max(1ull, plan.Workers)));
    SettleNames(plan.Jobs, options, dir, plan.Ext, settings.Format == lmrender::OutputFormat::Pdf, limits);
    if (plan.ShardN > 1) {
        std::vector<Job> mine;
        for (auto& job : plan.Jobs)
            if (ShardHash(job.ShardKey) % plan.ShardN == plan.ShardK - 1) mine.push_back(std::move(job));
        plan.Jobs.swap(mine);
    }
    std::set<std::string> folders = {outDir};
    for (const auto& job : plan.Jobs)
        if (!job.Output.empty() && !job.Relative.empty()) folders.insert(dir + job.Relative);
    std::string reason;
    for (const auto& f : folders) {
        if (!MakeFolders(f, reason)) {
            PrintFileError(f, reason);
            return kExitFailed;
        }
    }
    for (auto& job : plan.Jobs) {
        if (!job.Failure.empty()) continue;
        job.UpToDate = options.Has("--update") && IsUpToDate(job);
        if (!job.UpToDate) ++plan.ToConvert;
    }
    return kExitDone;
}

// The status of a file whose conversion a stop signal cut short.
constexpr const char* kInterrupted = "interrupted";

// How one file of the batch ended.
struct FileEnd {
    bool Ok = false;
    const char* Status = "failed";  // as the report names it
    std::vector<WrittenFile> Written;
    std::string Messages;               // its worker's standard error, shown as it is
    std::vector<std::string> Warnings;  // from its worker's result
    std::string OwnError;               // its error line, from its worker's result (already in Messages)
    std::string Reason;                 // why the batch failed it (a worker stopped, no name for it), shown here
    double Seconds = 0;
    int ExitCode = 0;  // its worker's job's status
};

// What the batch shows and records as the files end: messages, a line per
// file or the progress bar, --print-outputs, the report's JSON lines, and
// the summary. Not thread-safe: the run calls it under its lock.
class BatchReport {
public:
    BatchReport(const Options& options, const std::vector<Job>& jobs)
        : Opts(options), Jobs(jobs), Terminal(!options.Quiet && isatty(fileno(stderr))), Bar(Terminal, jobs.size()),
          Counter("/" + std::to_string(jobs.size()) + "] ") {}

    // Opens the --report file as any output is: a temporary file beside it,
    // put in place when the run ends (PutReportInPlace), or a device or pipe
    // written as the files end. False after printing why it cannot be.
    bool Open(const std::string& path) {
        std::string reason;
        if (!ReportFile.Prepare(path, reason) || !ReportFile.Open(reason)) {
            PrintFileError(path, reason);
            return false;
        }
        Reporting = true;
        return true;
    }

    // Puts the report in place with the lines written so far (at the end, or
    // when the run is stopped); false after printing why it could not be
    // written, the old file then untouched.
    bool PutReportInPlace() {
        if (!Reporting) return true;
        Reporting = false;
        std::string reason = WriteError;
        if (!reason.empty() || !ReportFile.Commit(reason)) {
            ReportFile.Abandon();
            Bar.Clear();
            PrintFileError(ReportFile.Name(), reason);
            return false;
        }
        return true;
    }

    void End(size_t index, const FileEnd& end) {
        const Job& job = Jobs[index];
        ++Done;
        bool interrupted = std::strcmp(end.Status, kInterrupted) == 0;
        if (interrupted)
            ++Interrupted;
        else if (!end.Ok)
            ++Failed;
        if (job.UpToDate) ++Skipped;
        std::string text = end.Messages;
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (!end.Reason.empty()) text += "lumora: " + QuoteName(job.Input) + ": " + end.Reason + "\n";
        if (!Opts.Quiet && !Terminal) {
            text += "lumora: [" + std::to_string(index + 1) + Counter + QuoteName(job.Input) +
                    (end.Ok        ? std::string(job.UpToDate ? " is up to date" : " -> " + Describe(end.Written))
                     : interrupted ? " interrupted"
                                   : " failed") +
                    "\n";
        }
        Bar.Print(text);
        Bar.Update(Done, Done == Jobs.size());
        std::fflush(stderr);
        if (Opts.Has("--print-outputs")) {
            for (const auto& w : end.Written) std::printf("%u\t%s\n", w.Sheets, QuoteName(w.Path).c_str());
            std::fflush(stdout);
        }
        Record(job, end);
    }

    void ClearBar() { Bar.Clear(); }

    // The summary line: what was converted of every file planned (those not
    // reached by a stopped run count in neither).
    void Summary() {
        if (Opts.Quiet) return;
        size_t total = Jobs.size();
        size_t converted = Done - Failed - Skipped - Interrupted;
        std::string summary = "lumora: converted " + std::to_string(converted) + " of " + std::to_string(total) +
                              " files; " + std::to_string(Failed) + " failed";
        if (Skipped) summary += "; " + std::to_string(Skipped) + " up to date";
        if (Interrupted) summary += "; " + std::to_string(Interrupted) + " interrupted";
        std::fprintf(stderr, "%s\n", summary.c_str());
        std::fflush(stderr);
    }

    // The summary line and the run's exit status.
    int Close() {
        Bar.Clear();
        bool reported = PutReportInPlace();
        Summary();
        if (Opts.Has("--print-outputs") && !FinishStandardOutput()) return kExitFailed;
        return Failed || !reported ? kExitFailed : kExitDone;
    }

private:
    // Why a file failed, never empty: the batch's reason, else the file's own
    // error line, else the last line its worker printed, else its status.
    static std::string ErrorOf(const FileEnd& end) {
        if (!end.Reason.empty()) return end.Reason;
        if (!end.OwnError.empty()) return end.OwnError;
        std::string last;
        std::istringstream lines(end.Messages);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) last = line;
        if (last.compare(0, 8, "lumora: ") == 0) last.erase(0, 8);
        if (!last.empty()) return last;
        return "the conversion ended with status " + std::to_string(end.ExitCode);
    }

    // The file's line of the --report file.
    void Record(const Job& job, const FileEnd& end) {
        if (!Reporting || !WriteError.empty()) return;
        struct stat st {};
        unsigned long long bytes = stat(job.Input.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
        std::string line = "{\"path\":" + JsonString(job.Input) + ",\"status\":\"" + end.Status + "\",\"outputs\":[";
        unsigned sheets = 0;
        unsigned long long objects = 0;
        for (size_t i = 0; i < end.Written.size(); ++i) {
            line += (i ? "," : "") + JsonString(end.Written[i].Path);
            sheets += end.Written[i].Sheets;
            objects += end.Written[i].Objects;
        }
        line += "],\"sheets\":" + std::to_string(sheets) + ",\"objects\":" + std::to_string(objects) +
                ",\"warnings\":[";
        for (size_t i = 0; i < end.Warnings.size(); ++i) line += (i ? "," : "") + JsonString(end.Warnings[i]);
        char number[64];
        std::snprintf(number, sizeof number, "%.3f", end.Seconds);
        line += std::string("],\"seconds\":") + number + ",\"bytes\":" + std::to_string(bytes);
        if (!end.Ok) line += ",\"error\":" + JsonString(ErrorOf(end));
        line += "}\n";
        // The first failed write is the report's error, given when the run
        // ends; the files go on being converted.
        if (!WriteAll(ReportFile.Descriptor(), line.data(), line.size()))
            WriteError = std::strerror(errno ? errno : EIO);
    }

    const Options& Opts;
    const std::vector<Job>& Jobs;
    bool Terminal;
    ProgressBar Bar;
    std::string Counter;
    OutputTarget ReportFile;
    bool Reporting = false;
    std::string WriteError;  // why a line of the report could not be written
    size_t Done = 0, Failed = 0, Skipped = 0, Interrupted = 0;
};

// Why the pool stopped a job, for its file's line and the report.
std::string PoolFailure(const WorkResult& r, const WorkerLimits& limits) {
    char text[160];
    switch (r.How) {
        case WorkResult::Outcome::Done:
        case WorkResult::Outcome::Failed: return std::string();
        case WorkResult::Outcome::Crashed:
            if (!r.Malformed.empty()) return "the worker answered with no result (" + r.Malformed + "); it was stopped";
            if (r.ExitCode > 128 && r.ExitCode < 128 + NSIG)
                return "the worker stopped on signal " + std::to_string(r.ExitCode - 128) + " (" +
                       strsignal(r.ExitCode - 128) + ")";
            return "the worker ended with status " + std::to_string(r.ExitCode) + " before the file was done";
        case WorkResult::Outcome::TimedOut:
            std::snprintf(text, sizeof text, "took longer than %g seconds (--timeout); its worker was stopped",
                          limits.TimeoutSeconds);
            return text;
        case WorkResult::Outcome::OutOfMemory:
            std::snprintf(text, sizeof text,
                          "needed more than %.0f MB of memory (--max-memory); its worker was stopped",
                          static_cast<double>(limits.MaxMemoryBytes) / 1048576.0);
            return text;
    }
    return std::string();
}

// The run: threads hand the files to the pool of workers; the calling thread
// watches for SIGINT, SIGTERM and SIGHUP, and on one stops the workers and
// ends by that signal (the workers remove what they were writing).
class BatchRun {
public:
    BatchRun(const Options& options, const BatchPlan& plan, BatchReport& report)
        : Plan(plan), Report(report), Forwarded(ForwardedOptions(options)) {}

    int Run() {
        CatchStopSignals();
        if (Plan.ToConvert > 0)
            Pool = std::make_unique<WorkerPool>(
                ThisProgramAsWorker(),
                static_cast<unsigned>(std::min<unsigned long long>(Plan.Workers, Plan.ToConvert)), Plan.Limits);
        StartThreads();
        int stop = WaitForThreads();
        if (stop && Pool) Pool->Signal(stop);
        for (auto& t : Threads) t.join();
        Pool.reset();
        // A signal to the whole process group can end the last file's worker
        // before this thread sees it: the run still ends by that signal.
        if (!stop) stop = StopSignal();
        if (stop) {
            Report.ClearBar();
            Report.Summary();
            // What the report holds so far is put in place: a rerun with
            // --update shows the rest.
            Report.PutReportInPlace();
            DieBySignal(stop);
        }
        return Report.Close();
    }

private:
    void StartThreads() {
        size_t total = Plan.Jobs.size();
        unsigned count = static_cast<unsigned>(std::min<unsigned long long>(Plan.Workers, total));
        {
            std::lock_guard<std::mutex> hold(Lock);
            ThreadsLeft = count;
        }
        // The threads leave the stop signals to this one.
        SignalsHeld held({SIGINT, SIGTERM, SIGHUP});
        for (unsigned t = 0; t < count; ++t) {
            try {
                Threads.emplace_back([this, total] {
                    for (size_t index; !Stopping && (index = Next++) < total;) ConvertOne(index);
                    std::lock_guard<std::mutex> hold(Lock);
                    --ThreadsLeft;
                    Finished.notify_all();
                });
            } catch (const std::system_error&) {
                // The system starts no more threads (ulimit -u): those that
                // run take every file; with none, this one does.
                std::lock_guard<std::mutex> hold(Lock);
                ThreadsLeft -= count - t;
                break;
            }
        }
        if (Threads.empty()) {
            for (size_t index; !StopSignal() && (index = Next++) < total;) ConvertOne(index);
        }
    }

    // The stop signal that came before every thread was done, or 0.
    int WaitForThreads() {
        int stop = 0;
        std::unique_lock<std::mutex> hold(Lock);
        while (ThreadsLeft > 0 && !(stop = StopSignal())) Finished.wait_for(hold, std::chrono::milliseconds(50));
        if (stop) Stopping = true;
        return stop;
    }

    void End(size_t index, const FileEnd& end) {
        std::lock_guard<std::mutex> hold(Lock);
        Report.End(index, end);
    }

    void ConvertOne(size_t index) {
        const Job& job = Plan.Jobs[index];
        FileEnd end;
        if (!job.Failure.empty()) {
            end.Reason = job.Failure;
            End(index, end);
            return;
        }
        if (job.UpToDate) {
            end.Ok = true;
            end.Status = "up to date";
            End(index, end);
            return;
        }
        std::vector<std::string> args = {"convert", job.Input, "-o", job.Output, "--format", Plan.Ext};
        args.insert(args.end(), Forwarded.begin(), Forwarded.end());
        WorkResult r = Pool->Run(args);
        if (r.How != WorkResult::Outcome::Done && r.How != WorkResult::Outcome::Failed)
            RemoveLeftoversOf(r.Worker, job);
        end.Ok = r.How == WorkResult::Outcome::Done;
        end.Status = end.Ok ? "converted" : OutcomeName(r.How);
        // A stop signal (to lumora, or to the process group, which its worker
        // may have met first) cut the file short: it is not the file's fault.
        int stop = StopSignal();
        if (!stop && r.How == WorkResult::Outcome::Crashed && IsStopSignal(r.ExitCode - 128)) stop = r.ExitCode - 128;
        if (!end.Ok && stop) {
            end.Status = kInterrupted;
            end.Reason = "interrupted by signal " + std::to_string(stop) + " (" + strsignal(stop) + ")";
            end.Seconds = r.Seconds;
            End(index, end);
            return;
        }
        end.Written = std::move(r.Written);
        end.Messages = std::move(r.Messages);
        end.Warnings = std::move(r.Warnings);
        end.OwnError = std::move(r.Error);
        end.Reason = PoolFailure(r, Pool->Limits());
        end.Seconds = r.Seconds;
        end.ExitCode = r.ExitCode;
        End(index, end);
    }

    const BatchPlan& Plan;
    BatchReport& Report;
    std::vector<std::string> Forwarded;
    std::unique_ptr<WorkerPool> Pool;
    std::vector<std::thread> Threads;
    std::atomic<size_t> Next{0};
    std::atomic<bool> Stopping{false};
    std::mutex Lock;
    std::condition_variable Finished;
    unsigned ThreadsLeft = 0;
};

}  // namespace

int RunBatchConvert(const Options& options, const ConvertSettings& settings) {
    BatchPlan plan;
    int status = PlanBatch(options, settings, plan);
    if (status != kExitDone) return status;
    BatchReport report(options, plan.Jobs);
    if (options.Has("--report") && !report.Open(options.Get("--report"))) return kExitFailed;
    return BatchRun(options, plan, report).Run();
}

}  // namespace lumora
