// lumora convert FILE... --out-dir DIR: every file into DIR, several at a
// time. Each file is converted in a child process of its own: the plug-in
// runs one request at a time on one thread, and a file that brings a child
// down fails alone while the rest are still converted.

#include "CommandLine.h"
#include "Convert.h"
#include "Loading.h"
#include "OutputTarget.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumora {

namespace {

struct Job {
    std::string Input;
    std::string Output;   // DIR/<sub folders>/<name>.<ext>; empty when the job fails at once
    std::string Failure;  // why it fails without being tried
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
    if (written.size() == 1) return written[0];
    return written.front() + " ... " + written.back() + " (" + std::to_string(written.size()) + " sheets)";
}

}  // namespace

int RunBatchConvert(const Options& options, const ConvertSettings& settings) {
    std::string outDir = options.Get("--out-dir");
    unsigned long long workers = ProcessorCount();
    if (options.Has("-j") && !ParseCount(options.Get("-j"), 1024, workers)) workers = 0;
    if (workers == 0) return UsageError("-j takes a number of workers from 1 to 1024, not '" + options.Get("-j") + "'");
    if (outDir.empty()) return UsageError("--out-dir needs a folder");
    for (const auto& f : options.Files)
        if (f == "-") return UsageError("standard input cannot go with --out-dir; use -o");

    // The files, in the order given; folders walked in name order.
    std::vector<Job> jobs;
    std::vector<std::string> relative;
    for (const auto& arg : options.Files) {
        struct stat st {};
        if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!options.Recursive) {
                jobs.push_back({arg, std::string(), "is a folder; give --recursive to convert the CGM files in it"});
                relative.emplace_back();
                continue;
            }
            std::vector<std::pair<std::string, std::string>> found;
            std::vector<std::string> errors;
            Walk(arg, std::string(), 0, found, errors);
            for (const auto& e : errors) std::fprintf(stderr, "lumora: %s\n", e.c_str());
            for (const auto& f : found) {
                jobs.push_back({f.first, std::string(), std::string()});
                relative.push_back(f.second);
            }
            if (!errors.empty()) {
                jobs.push_back({arg, std::string(), "some folders could not be read"});
                relative.emplace_back();
            }
            continue;
        }
        jobs.push_back({arg, std::string(), std::string()});
        relative.emplace_back();
    }
    if (jobs.empty()) {
        std::fprintf(stderr, "lumora: no CGM files found\n");
        return kExitFailed;
    }

    // Output names: <name without .cgm/.gz>.<ext>; names that several files
    // would share (x.cgm beside x.cgm.gz) keep their whole file name instead.
    std::string ext = FormatExtension(settings.Format);
    std::string dir = outDir.back() == '/' ? outDir : outDir + "/";
    std::map<std::string, int> uses;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].Failure.empty()) ++uses[relative[i] + Stem(jobs[i].Input)];
    std::map<std::string, size_t> taken;
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (!job.Failure.empty()) continue;
        std::string stem = relative[i] + Stem(job.Input);
        if (uses[stem] > 1) stem = relative[i] + BaseName(job.Input);
        auto it = taken.find(stem);
        if (it != taken.end()) {
            job.Failure = "its output " + dir + stem + "." + ext + " is already made from " + jobs[it->second].Input;
            continue;
        }
        taken[stem] = i;
        job.Output = dir + stem + "." + ext;
    }
    std::string reason;
    if (!MakeFolders(outDir, reason)) {
        PrintFileError(outDir, reason);
        return kExitFailed;
    }
    std::set<std::string> folders;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!jobs[i].Output.empty() && !relative[i].empty()) folders.insert(dir + relative[i]);
    for (const auto& f : folders) {
        if (!MakeFolders(f, reason)) {
            PrintFileError(f, reason);
            return kExitFailed;
        }
    }

    // Children do the work; the parent only starts and counts them.
    size_t total = jobs.size(), next = 0, failed = 0, running = 0;
    std::map<pid_t, size_t> children;
    std::string counter = "/" + std::to_string(total) + "] ";
    auto progress = [&](size_t index, const std::string& text) {
        if (!options.Quiet) std::fprintf(stderr, "lumora: [%zu%s%s\n", index + 1, counter.c_str(), text.c_str());
    };
    while (next < total || running > 0) {
        while (next < total && running < workers) {
            size_t index = next++;
            const Job& job = jobs[index];
            if (!job.Failure.empty()) {
                PrintFileError(job.Input, job.Failure);
                progress(index, job.Input + " failed");
                ++failed;
                continue;
            }
            std::fflush(stdout);
            std::fflush(stderr);
            pid_t pid = fork();
            if (pid < 0) {
                PrintFileError(job.Input, std::string("cannot start a worker: ") + std::strerror(errno));
                progress(index, job.Input + " failed");
                ++failed;
                continue;
            }
            if (pid == 0) {
                std::vector<std::string> written;
                int status = ConvertFile(options, settings, job.Input, job.Output, false, &written);
                progress(index, status == kExitDone ? job.Input + " -> " + Describe(written) : job.Input + " failed");
                std::fflush(stdout);
                std::fflush(stderr);
                _exit(status == kExitDone ? 0 : 1);
            }
            children[pid] = index;
            ++running;
        }
        if (running == 0) continue;
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = children.find(pid);
        if (it == children.end()) continue;
        size_t index = it->second;
        children.erase(it);
        --running;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
        ++failed;
        if (WIFSIGNALED(status)) {
            PrintFileError(jobs[index].Input, std::string("the worker stopped on signal ") +
                                                  std::to_string(WTERMSIG(status)) + " (" +
                                                  strsignal(WTERMSIG(status)) + ")");
            progress(index, jobs[index].Input + " failed");
        }
    }
    if (!options.Quiet)
        std::fprintf(stderr, "lumora: converted %zu of %zu files; %zu failed\n", total - failed, total, failed);
    return failed ? kExitFailed : kExitDone;
}

}  // namespace lumora
