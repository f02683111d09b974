// lumora convert FILE... --out-dir DIR: names, folders, failures counted while
// the rest is converted, and the whole corpus as a batch.

#include "CliSupport.h"

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace clitest {
namespace {

std::vector<std::string> ProgressLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("lumora: [", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(LumoraBatch, ConvertsTheRestAndCountsFailures) {
    Scratch dir;
    WriteFile(dir.File("a.cgm"), Metafile(1));
    WriteFile(dir.File("b.CGM"), Metafile(2));
    WriteFile(dir.File("c.png"), Bytes{0x89, 'P', 'N', 'G'});
    WriteFile(dir.File("d.cgm.gz"), Gzip(Metafile(1)));
    Outcome r = Lumora(dir, {"convert", "a.cgm", "b.CGM", "c.png", "d.cgm.gz", "missing.cgm", "--out-dir", "out/x",
                             "-j", "3", "--format", "svg"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("lumora: c.png: not a CGM file (Failed to parse drawing file.)\n"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("lumora: missing.cgm: No such file or directory"), std::string::npos) << r.Err;
    EXPECT_EQ(ProgressLines(r.Err).size(), 5u) << r.Err;
    EXPECT_NE(r.Err.find("lumora: [2/5] b.CGM -> out/x/b-0.svg ... out/x/b-1.svg (2 sheets)\n"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("lumora: [3/5] c.png failed\n"), std::string::npos) << r.Err;
    // The summary comes last.
    EXPECT_EQ(r.Err.substr(r.Err.rfind("lumora:")), "lumora: converted 3 of 5 files; 2 failed\n");
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"x/a.svg", "x/b-0.svg", "x/b-1.svg", "x/d.svg"}));

    Outcome quiet = Lumora(dir, {"convert", "a.cgm", "--out-dir", "out/q", "--quiet"});
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Err, "");
}

TEST(LumoraBatch, FoldersNeedRecursiveAndKeepTheirShape) {
    Scratch dir;
    mkdir(dir.File("in").c_str(), 0777);
    mkdir(dir.File("in/sub").c_str(), 0777);
    WriteFile(dir.File("in/x.cgm"), Metafile(1));
    WriteFile(dir.File("in/x.cgm.gz"), Gzip(Metafile(1)));  // the same name without .cgm/.gz
    WriteFile(dir.File("in/notes.txt"), Bytes{'h', 'i'});
    WriteFile(dir.File("in/sub/y.cgm"), Metafile(1));
    // Hidden names are passed over by the walk, as serve passes them over.
    mkdir(dir.File("in/.hidden").c_str(), 0777);
    WriteFile(dir.File("in/.hidden/a.cgm"), Metafile(1));
    WriteFile(dir.File("in/.z.cgm"), Metafile(1));

    Outcome flat = Lumora(dir, {"convert", "in", "--out-dir", "out"});
    EXPECT_EQ(flat.Status, 1);
    EXPECT_NE(flat.Err.find("lumora: in: is a folder; give --recursive to convert the CGM files in it\n"),
              std::string::npos)
        << flat.Err;
    EXPECT_NE(flat.Err.find("converted 0 of 1 files; 1 failed"), std::string::npos);

    Outcome walked = Lumora(dir, {"convert", "in", "--recursive", "--out-dir", "out", "-j", "2"});
    EXPECT_EQ(walked.Status, 0) << walked.Err;
    EXPECT_NE(walked.Err.find("lumora: converted 3 of 3 files; 0 failed\n"), std::string::npos) << walked.Err;
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"sub/y.png", "x.cgm.gz.png", "x.cgm.png"}));

    // A hidden file named on the command line is converted.
    Outcome named = Lumora(dir, {"convert", "in/.hidden/a.cgm", "--out-dir", "named", "--quiet"});
    EXPECT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(dir.FilesUnder("named"), std::vector<std::string>({"a.png"}));
}

TEST(LumoraBatch, TheCorpusGivesOneOutputPerFile) {
    std::string corpus = LUMORA_CORPUS_DIR;
    if (access(corpus.c_str(), R_OK) != 0) GTEST_SKIP() << "no corpus at " << corpus;
    Scratch dir;
    Outcome r = Lumora(dir, {"convert", corpus + "/public", corpus + "/real", "--recursive", "--out-dir", "out",
                             "--format", "svg", "--width", "64"});
    // Every CGM file of the corpus loads (a few with a damage warning).
    std::vector<std::string> progress = ProgressLines(r.Err);
    ASSERT_FALSE(progress.empty()) << r.Err;
    size_t total = progress.size();
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("lumora: converted " + std::to_string(total) + " of " + std::to_string(total) +
                         " files; 0 failed\n"),
              std::string::npos)
        << r.Err;
    // One output per file: a single file, or one per sheet.
    std::vector<std::string> made = dir.FilesUnder("out");
    size_t singles = 0, sheets = 0;
    for (const auto& line : progress) {
        if (line.find(" sheets)") != std::string::npos)
            sheets += std::stoul(line.substr(line.rfind('(') + 1));
        else
            ++singles;
    }
    EXPECT_EQ(made.size(), singles + sheets);
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

TEST(LumoraBatch, OutputsThatWouldMeetKeepTheWholeName) {
    Scratch dir;
    WriteFile(dir.File("x.cgm"), Metafile(4));    // x-0.png ... x-3.png
    WriteFile(dir.File("x-1.cgm"), Metafile(1));  // x-1.png
    WriteFile(dir.File("y.cgm"), Metafile(2));    // nothing meets it
    Outcome r = Lumora(dir, {"convert", "x.cgm", "x-1.cgm", "y.cgm", "--out-dir", "o", "-j", "2", "--quiet"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(dir.FilesUnder("o"), std::vector<std::string>({"x-1.cgm.png", "x.cgm-0.png", "x.cgm-1.png", "x.cgm-2.png",
                                                             "x.cgm-3.png", "y-0.png", "y-1.png"}));
}

TEST(LumoraBatch, AFolderWithoutCgmFilesIsNamed) {
    Scratch dir;
    mkdir(dir.File("empty").c_str(), 0777);
    Outcome r = Lumora(dir, {"convert", "empty", "--recursive", "--out-dir", "o"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lumora: no CGM files found in empty\n");
}

// SIGTERM to the parent stops every worker; nothing half-written is left.
// A file that never ends (the stand-in worker's hang-*) keeps the run going
// until the signal, which is sent once both workers are there (a generous
// bound for that wait, not a speed goal).
TEST(LumoraBatch, TerminatingTheParentStopsTheWorkers) {
    Scratch dir;
    std::string files;
    for (int i = 0; i < 6; ++i) {
        std::string name = (i == 3 ? "hang-f" : "f") + std::to_string(i) + ".cgm";
        WriteFile(dir.File(name), Metafile(11));
        files += " " + name;
    }
    Outcome r = Shell(dir, Quote(FAKE_WORKER_EXE) + " convert" + files +
                               " --out-dir o -j 2 --width 2500 --quiet & p=$!\n"
                               "for i in $(seq 600); do [ $(pgrep -P $p | wc -l) -ge 2 ] && break; sleep 0.1; done\n"
                               "kids=$(pgrep -P $p); kill -TERM $p; wait $p; rc=$?\n"
                               "for k in $kids; do [ -e /proc/$k ] && [ \"$(awk '{print $3}' /proc/$k/stat)\" != Z ] "
                               "&& echo \"worker $k left\" >&2; done; exit $rc");
    EXPECT_EQ(r.Status, 128 + SIGTERM) << r.Err;
    EXPECT_EQ(r.Err.find("left"), std::string::npos) << r.Err;
    for (const auto& f : dir.FilesUnder("o")) {
        EXPECT_NE(f[0], '.') << f;
        EXPECT_EQ(Slurp(dir.File("o/" + f)).compare(0, 4, "\x89PNG"), 0) << f;
    }
    EXPECT_EQ(dir.FilesUnder(".tmp"), std::vector<std::string>());
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// A worker killed by a signal (here SIGXFSZ at a file size limit) fails its
// file alone and leaves nothing in the output folder.
TEST(LumoraBatch, AWorkerKilledLeavesNothing) {
    Scratch dir;
    WriteFile(dir.File("a.cgm"), Metafile(1));
    Outcome r = Lumora(dir, {"convert", "a.cgm", "--out-dir", "o", "--quiet"}, "/dev/null", std::string(),
                       "ulimit -f 1");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lumora: a.cgm: the worker stopped on signal " + std::to_string(SIGXFSZ) + " (" +
                         strsignal(SIGXFSZ) + ")\n");
    EXPECT_EQ(dir.FilesUnder("o"), std::vector<std::string>());
}

}  // namespace
}  // namespace clitest

#include <sys/inotify.h>

namespace clitest {
namespace {

// A closed standard descriptor is not taken by an output: the messages that
// would go to it are lost, not written into the file.
TEST(LumoraBatch, AClosedStandardDescriptorIsNoOutput) {
    Scratch dir;
    WriteFile(dir.File("cut.cgm"), Metafile(1, true, false));  // no END METAFILE: a warning
    Outcome r = Shell(dir,
                      "\"$LUMORA\" convert cut.cgm -o c1.png 2>&- || exit 11; "
                      "\"$LUMORA\" dump cut.cgm -o d.json 2>&- || exit 12; "
                      "\"$LUMORA\" convert cut.cgm --out-dir o --print-outputs --report r.jsonl >&- || exit 13");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Slurp(dir.File("c1.png")).compare(0, 4, "\x89PNG"), 0);
    std::string json = Slurp(dir.File("d.json"));
    EXPECT_EQ(json.find("lumora:"), std::string::npos);
    EXPECT_EQ(json.compare(0, 1, "{"), 0) << json.substr(0, 80);
    std::string report = Slurp(dir.File("r.jsonl"));
    EXPECT_EQ(report.compare(0, 9, "{\"path\":\""), 0) << report;
    EXPECT_EQ(report.find("\to/cut.png"), std::string::npos) << report;
}

// Several sheets are put in place with the first last: a put-in-place cut
// short leaves the first sheet missing, and --update converts the file again
// (LumoraBatchRun.UpdateConvertsOnlyWhatIsMissingOrOlder).
TEST(LumoraBatch, TheFirstSheetIsPutInPlaceLast) {
    Scratch dir;
    WriteFile(dir.File("m.cgm"), Metafile(4));
    mkdir(dir.File("o").c_str(), 0777);
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.File("o").c_str(), IN_MOVED_TO), 0);
    Outcome r = Lumora(dir, {"convert", "m.cgm", "--out-dir", "o", "--format", "svg", "--quiet"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> order;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            auto* e = reinterpret_cast<inotify_event*>(buffer + at);
            if (e->len) order.push_back(e->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    close(watch);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), "m-0.svg");
}

// A parent killed outright (SIGKILL: it cannot stop them) takes its workers
// with it, even those on a file that never ends.
TEST(LumoraBatch, WorkersEndWithAKilledParent) {
    Scratch dir;
    WriteFile(dir.File("hang-1.cgm"), Metafile(1));
    WriteFile(dir.File("hang-2.cgm"), Metafile(1));
    // The bounds are generous waits for an event, not speed goals.
    Outcome r = Shell(dir, Quote(FAKE_WORKER_EXE) +
                               " convert hang-1.cgm hang-2.cgm --out-dir o -j 2 --quiet & p=$!\n"
                               "for i in $(seq 600); do [ $(pgrep -P $p | wc -l) -ge 2 ] && break; sleep 0.1; done\n"
                               "kids=$(pgrep -P $p); [ $(echo $kids | wc -w) -ge 2 ] || exit 21\n"
                               "kill -KILL $p; wait $p\n"
                               "alive() { for k in $kids; do [ -e /proc/$k ] && "
                               "[ \"$(awk '{print $3}' /proc/$k/stat 2>/dev/null)\" != Z ] && return 0; done; "
                               "return 1; }\n"
                               "for i in $(seq 600); do alive || exit 0; sleep 0.1; done; exit 22");
    EXPECT_EQ(r.Status, 0) << r.Err;
}

}  // namespace
}  // namespace clitest
