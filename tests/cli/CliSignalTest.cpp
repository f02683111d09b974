// A batch stopped by a signal: it ends by that signal, the files in flight are
// "interrupted" (not failed, not crashed), and --update afterwards makes
// exactly what is missing. The signal goes to the whole process group, as a
// terminal's Ctrl-C or a scheduler's SIGTERM does, and is sent when an output
// is put in place (an event, not a delay).

#include "CliSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

namespace clitest {
namespace {

std::vector<std::string> ReportLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string StatusOf(const std::string& line) {
    const std::string key = "\"status\":\"";
    size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return line.substr(at, line.find('"', at) - at);
}

std::string PathOf(const std::string& line) {
    const std::string key = "{\"path\":\"";
    if (line.compare(0, key.size(), key) != 0) return std::string();
    return line.substr(key.size(), line.find('"', key.size()) - key.size());
}

// Runs the stand-in lumora (whose workers hang on hang-*) in a process group
// of its own and sends the group `signal` when `trigger` is put in place in
// o/ (the first output of all when empty). The status as a shell sees it
// (128 + n after death by signal n); -1 when the run ended before the trigger.
int RunAndStop(const Scratch& dir, const std::vector<std::string>& args, const std::string& trigger, int signal,
               std::string& err) {
    mkdir(dir.File("o").c_str(), 0777);
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dir.File("o").c_str(), IN_MOVED_TO) < 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.Path.c_str()) != 0) _exit(127);
        setenv("TMPDIR", dir.File(".tmp").c_str(), 1);
        int in = open("/dev/null", O_RDONLY);
        int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(errFd, 2);
        std::vector<char*> argv = {const_cast<char*>(FAKE_WORKER_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FAKE_WORKER_EXE, argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    bool sent = false;
    int status = 0;
    // A generous bound on waiting for the event, not a speed goal.
    for (int rounds = 0; rounds < 6000 && !sent; ++rounds) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        alignas(inotify_event) char buffer[16384];
        ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n && !sent;) {
            auto* e = reinterpret_cast<inotify_event*>(buffer + at);
            if (e->len && (trigger.empty() || trigger == e->name)) {
                kill(-pid, signal);
                sent = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    close(watch);
    if (!sent) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        err = Slurp(dir.File(".stderr"));
        return -1;
    }
    waitpid(pid, &status, 0);
    err = Slurp(dir.File(".stderr"));
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(LumoraBatchSignals, AStoppedRunEndsByItsSignalAndUpdateMakesTheRest) {
    const struct {
        const char* Name;
        int Signal;
        std::vector<std::string> Files;  // the last one never ends (hang-*)
        const char* Jobs;
        const char* Trigger;
    } rows[] = {
        // The first sheet put in place of a file of many; the other worker hangs.
        {"SIGTERM at the first put-in-place", SIGTERM, {"m.cgm", "hang-h.cgm"}, "2", ""},
        {"SIGINT at the first put-in-place", SIGINT, {"m.cgm", "hang-h.cgm"}, "2", ""},
        // The last put-in-place of the run: b's first sheet; then the
        // hanging file is in flight.
        {"SIGTERM at the last put-in-place", SIGTERM, {"a.cgm", "b.cgm", "hang-z.cgm"}, "1", "b-0.svg"},
        {"SIGINT at the last put-in-place", SIGINT, {"a.cgm", "b.cgm", "hang-z.cgm"}, "1", "b-0.svg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Scratch dir;
        std::vector<std::string> real;
        for (const auto& f : row.Files) {
            WriteFile(dir.File(f), Metafile(f[0] == 'm' ? 30 : 3));
            if (f.compare(0, 5, "hang-") != 0) real.push_back(f);
        }
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), row.Files.begin(), row.Files.end());
        for (const char* a : {"--out-dir", "o", "-j", row.Jobs, "--format", "svg", "--report", "r.jsonl"})
            args.push_back(a);
        std::string err;
        int status = RunAndStop(dir, args, row.Trigger, row.Signal, err);
        EXPECT_EQ(status, 128 + row.Signal) << err;
        EXPECT_EQ(err.find("crashed"), std::string::npos) << err;
        EXPECT_EQ(err.find(" failed\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("stopped on signal"), std::string::npos) << err;
        EXPECT_NE(err.find(" interrupted\n"), std::string::npos) << err;  // the summary
        std::set<std::string> complete;
        for (const auto& line : ReportLines(Slurp(dir.File("r.jsonl")))) {
            std::string st = StatusOf(line);
            EXPECT_TRUE(st == "converted" || st == "interrupted") << line;
            if (st == "interrupted") {
                EXPECT_NE(line.find("\"error\":\"interrupted by signal " + std::to_string(row.Signal)),
                          std::string::npos)
                    << line;
            }
            if (st == "converted") complete.insert(PathOf(line));
        }
        EXPECT_EQ(dir.FilesUnder(".tmp"), std::vector<std::string>());
        for (const auto& f : dir.FilesUnder("o")) EXPECT_NE(f[0], '.') << f;

        // A file is complete when its first sheet is there (put in place last).
        std::set<std::string> firstSheets;
        for (const auto& f : real) {
            std::string first = f.substr(0, f.size() - 4) + (f[0] == 'm' ? "-00.svg" : "-0.svg");
            if (access(dir.File("o/" + first).c_str(), F_OK) == 0) firstSheets.insert(f);
        }
        for (const auto& c : complete) EXPECT_EQ(firstSheets.count(c), 1u) << c;

        // --update converts the others and nothing else.
        std::vector<std::string> again = {"convert"};
        again.insert(again.end(), real.begin(), real.end());
        for (const char* a : {"--out-dir", "o", "--format", "svg", "--update", "--report", "u.jsonl", "--quiet"})
            again.push_back(a);
        Outcome update = Lumora(dir, again);
        EXPECT_EQ(update.Status, 0) << update.Err;
        for (const auto& line : ReportLines(Slurp(dir.File("u.jsonl")))) {
            std::string path = PathOf(line);
            EXPECT_EQ(StatusOf(line), firstSheets.count(path) ? "up to date" : "converted") << line;
        }
        size_t sheets = 0;
        for (const auto& f : real) sheets += f[0] == 'm' ? 30 : 3;
        EXPECT_EQ(dir.FilesUnder("o").size(), sheets);
    }
}

}  // namespace
}  // namespace clitest
