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

// The share of --shard: FNV-1a (64 bits) of the relative path's bytes,
// modulo N. Stable across machines, runs and versions: it is part of the
// interface (docs/batch.md, --shard).
uint64_t ShardHash(const std::string& key) { return du::Fnv1a64(key.data(), key.size()); }

bool ParseShard(const std::string& text, unsigned long long& k, unsigned long long& n) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    return ParseCount(text.substr(0, slash), 999999, k) && ParseCount(text.substr(slash + 1), 1000000, n) && n > 0 &&
           k < n;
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

// The lines of `text` that are warnings, without "lumora: ".
std::vector<std::string> WarningsIn(const std::string& text) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.find(": warning: ") != std::string::npos)
            found.push_back(line.compare(0, 8, "lumora: ") == 0 ? line.substr(8) : line);
        at = end + 1;
    }
    return found;
}

// Standard error without the warnings (for --quiet).
std::string WithoutWarnings(const std::string& text) {
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        if (line.find(": warning: ") == std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

// The files a worker wrote for a job, from what it printed for
// --print-outputs ("<sheets>\t<quoted name>" lines): one file, or one per
// sheet named as OutputsOf names them (every sheet is drawn in a batch).
std::vector<WrittenFile> ReadWritten(const std::string& output, const Job& job) {
    std::vector<unsigned> sheets;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        size_t tab = output.find('\t', at);
        unsigned long long n = 0;
        if (tab < end && ParseCount(output.substr(at, tab - at), lm2d::DrawingData::kMaxSheets, n))
            sheets.push_back(static_cast<unsigned>(n));
        at = end + 1;
    }
    std::vector<WrittenFile> written;
    if (sheets.size() == 1) written.push_back({job.Output, sheets[0]});
    if (sheets.size() > 1) {
        unsigned width = DigitCount(static_cast<unsigned>(sheets.size() - 1));
        for (unsigned s = 0; s < sheets.size(); ++s) written.push_back({NumberedPath(job.Output, s, width), sheets[s]});
    }
    return written;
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
    return args;
}

}  // namespace

int RunBatchConvert(const Options& options, const ConvertSettings& settings) {
    std::string outDir = options.Get("--out-dir");
    unsigned long long workers = options.Has("-j") ? static_cast<unsigned long long>(options.Number("-j"))
                                                   : ProcessorCount();
    for (const auto& f : options.Files)
        if (f == "-") return UsageError("standard input cannot go with --out-dir; use -o");
    unsigned long long shardK = 0, shardN = 1;
    if (options.Has("--shard") && !ParseShard(options.Get("--shard"), shardK, shardN))
        return UsageError("--shard takes K/N with N from 1 to 1000000 and K from 0 to N-1, not '" +
                          QuoteName(options.Get("--shard")) + "'");
    WorkerLimits limits;
    limits.TimeoutSeconds = options.Number("--timeout", kDefaultTimeoutSeconds);
    if (options.Has("--max-memory") && !ParseSize(options.Get("--max-memory"), limits.MaxMemoryBytes))
        return UsageError("--max-memory takes a size from 16M to 1024T like 800M or 2G, not '" +
                          QuoteName(options.Get("--max-memory")) + "'");

    // The files, in the order given; folders walked in name order.
    std::vector<Job> jobs;
    std::vector<std::string> walked;
    for (const auto& arg : options.Files) {
        struct stat st {};
        if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!options.Recursive) {
                Job job;
                job.Input = job.ShardKey = arg;
                job.Failure = "is a folder; give --recursive to convert the CGM files in it";
                jobs.push_back(job);
                continue;
            }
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
            for (const auto& f : found) {
                Job job;
                job.Input = f.first;
                job.Relative = f.second;
                job.ShardKey = f.second + BaseName(f.first);
                jobs.push_back(job);
            }
            if (!errors.empty()) {
                Job job;
                job.Input = job.ShardKey = arg;
                job.Failure = "some folders could not be read";
                jobs.push_back(job);
            }
            continue;
        }
        Job job;
        job.Input = job.ShardKey = arg;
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
    // Names are settled over every file, so that each shard names its files
    // as one whole run would.
    SettleNames(jobs, options, dir, ext, settings.Format == lmrender::OutputFormat::Pdf);
    if (shardN > 1) {
        std::vector<Job> mine;
        for (auto& job : jobs)
            if (ShardHash(job.ShardKey) % shardN == shardK) mine.push_back(std::move(job));
        jobs.swap(mine);
    }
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
    size_t toConvert = 0;
    for (auto& job : jobs) {
        if (!job.Failure.empty()) continue;
        job.UpToDate = options.Has("--update") && IsUpToDate(job);
        if (!job.UpToDate) ++toConvert;
    }
    int report = -1;
    if (options.Has("--report")) {
        std::string path = options.Get("--report");
        report = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (report < 0) {
            PrintFileError(path, std::strerror(errno));
            return kExitFailed;
        }
    }

    // Worker threads hand the files to the pool; this thread watches for
    // SIGINT, SIGTERM and SIGHUP, and on one stops the workers and ends by
    // that signal (the workers remove what they were writing).
    CatchStopSignals();
    std::unique_ptr<WorkerPool> pool;
    if (toConvert > 0)
        pool = std::make_unique<WorkerPool>(static_cast<unsigned>(std::min<unsigned long long>(workers, toConvert)),
                                            limits);
    std::vector<std::string> forwarded = ForwardedOptions(options);
    size_t total = jobs.size();
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};
    std::mutex outputLock;
    std::condition_variable finished;
    size_t done = 0, failed = 0, skipped = 0, threadsLeft = 0;
    bool terminal = !options.Quiet && isatty(fileno(stderr));
    ProgressBar bar(terminal, total);
    std::string counter = "/" + std::to_string(total) + "] ";

    auto record = [&](size_t index, const char* status, const std::vector<WrittenFile>& written,
                      const std::string& messages, const std::string& error, double seconds) {
        const Job& job = jobs[index];
        if (report < 0) return;
        struct stat st {};
        unsigned long long bytes = stat(job.Input.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
        std::string line = "{\"path\":" + JsonString(job.Input) + ",\"status\":\"" + status + "\",\"outputs\":[";
        unsigned sheets = 0;
        for (size_t i = 0; i < written.size(); ++i) {
            line += (i ? "," : "") + JsonString(written[i].Path);
            sheets += written[i].Sheets;
        }
        line += "],\"sheets\":" + std::to_string(sheets) + ",\"warnings\":[";
        std::vector<std::string> warnings = WarningsIn(messages);
        for (size_t i = 0; i < warnings.size(); ++i) line += (i ? "," : "") + JsonString(warnings[i]);
        char number[64];
        std::snprintf(number, sizeof number, "%.3f", seconds);
        line += std::string("],\"seconds\":") + number + ",\"bytes\":" + std::to_string(bytes);
        if (!error.empty()) line += ",\"error\":" + JsonString(error);
        line += "}\n";
        WriteAll(report, line.data(), line.size());
    };
    // One file's end: its messages, its line (or the bar), its report line.
    auto finish = [&](size_t index, bool ok, const char* status, const std::vector<WrittenFile>& written,
                      const std::string& messages, const std::string& error, double seconds) {
        std::lock_guard<std::mutex> hold(outputLock);
        if (stopping) return;
        const Job& job = jobs[index];
        ++done;
        if (!ok) ++failed;
        std::string text = options.Quiet ? WithoutWarnings(messages) : messages;
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (!error.empty()) text += "lumora: " + QuoteName(job.Input) + ": " + error + "\n";
        if (!options.Quiet && !terminal) {
            text += "lumora: [" + std::to_string(index + 1) + counter + QuoteName(job.Input) +
                    (ok ? std::string(job.UpToDate ? " is up to date" : " -> " + Describe(written)) : " failed") + "\n";
        }
        bar.Print(text);
        bar.Update(done, done == total);
        std::fflush(stderr);
        if (options.Has("--print-outputs")) {
            for (const auto& w : written) std::printf("%u\t%s\n", w.Sheets, QuoteName(w.Path).c_str());
            std::fflush(stdout);
        }
        record(index, status, written, messages, error, seconds);
    };
    auto convertOne = [&](size_t index) {
        const Job& job = jobs[index];
        if (!job.Failure.empty()) {
            finish(index, false, "failed", {}, std::string(), job.Failure, 0);
            return;
        }
        if (job.UpToDate) {
            {
                std::lock_guard<std::mutex> hold(outputLock);
                ++skipped;
            }
            finish(index, true, "up to date", {}, std::string(), std::string(), 0);
            return;
        }
        std::vector<std::string> args = {"convert", job.Input, "-o", job.Output, "--format", ext, "--print-outputs"};
        args.insert(args.end(), forwarded.begin(), forwarded.end());
        WorkResult r = pool->Run(args);
        if (stopping) return;
        std::vector<WrittenFile> written = ReadWritten(r.Output, job);
        std::string error;
        char text[160];
        switch (r.How) {
            case WorkResult::Outcome::Done:
            case WorkResult::Outcome::Failed: break;
            case WorkResult::Outcome::Crashed:
                if (r.ExitCode > 128 && r.ExitCode < 128 + NSIG)
                    error = "the worker stopped on signal " + std::to_string(r.ExitCode - 128) + " (" +
                            strsignal(r.ExitCode - 128) + ")";
                else
                    error = "the worker ended with status " + std::to_string(r.ExitCode) + " before the file was done";
                break;
            case WorkResult::Outcome::TimedOut:
                std::snprintf(text, sizeof text, "took longer than %g seconds (--timeout); its worker was stopped",
                              pool->Limits().TimeoutSeconds);
                error = text;
                break;
            case WorkResult::Outcome::OutOfMemory:
                std::snprintf(text, sizeof text,
                              "needed more than %.0f MB of memory (--max-memory); its worker was stopped",
                              static_cast<double>(pool->Limits().MaxMemoryBytes) / 1048576.0);
                error = text;
                break;
        }
        if (r.How != WorkResult::Outcome::Done && r.How != WorkResult::Outcome::Failed)
            RemoveLeftoversOf(r.Worker, job);
        const char* status = r.How == WorkResult::Outcome::Done ? "converted" : OutcomeName(r.How);
        finish(index, r.How == WorkResult::Outcome::Done, status, written, r.Messages, error, r.Seconds);
    };

    unsigned threadCount = static_cast<unsigned>(std::min<unsigned long long>(workers, total));
    std::vector<std::thread> threads;
    threadsLeft = threadCount;
    {
        // The threads leave the stop signals to this one.
        SignalsHeld held({SIGINT, SIGTERM, SIGHUP});
        for (unsigned t = 0; t < threadCount; ++t) {
            threads.emplace_back([&] {
                for (size_t index; !stopping && (index = next++) < total;) convertOne(index);
                std::lock_guard<std::mutex> hold(outputLock);
                --threadsLeft;
                finished.notify_all();
            });
        }
    }
    int stop = 0;
    {
        std::unique_lock<std::mutex> hold(outputLock);
        while (threadsLeft > 0 && !(stop = StopSignal())) finished.wait_for(hold, std::chrono::milliseconds(50));
        if (stop) stopping = true;
    }
    if (stop && pool) pool->Signal(stop);
    for (auto& t : threads) t.join();
    pool.reset();
    if (report >= 0) close(report);
    if (stop) {
        bar.Clear();
        DieBySignal(stop);
    }
    bar.Clear();
    if (!options.Quiet) {
        std::string summary = "lumora: converted " + std::to_string(total - failed - skipped) + " of " +
                              std::to_string(total) + " files; " + std::to_string(failed) + " failed";
        if (skipped) summary += "; " + std::to_string(skipped) + " up to date";
        std::fprintf(stderr, "%s\n", summary.c_str());
    }
    if (options.Has("--print-outputs") && !FinishStandardOutput()) return kExitFailed;
    return failed ? kExitFailed : kExitDone;
}

}  // namespace lumora
