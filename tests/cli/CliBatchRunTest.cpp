// A batch as an archive's owner runs it: workers that fail on a file, a rerun
// with --update after an interrupted run, the report, and shards that make
// one whole run between them. Worker faults come from the stand-in worker
// (FakeWorker.cpp: a file named crash-*, hang-*, garbage-*, ...), whose
// command line runs lumora's batch with itself as the workers.

#include "CliSupport.h"

#include <csignal>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>
#include <utime.h>

namespace clitest {
namespace {

// The batch with workers that fail as the file names say.
Outcome WithFaults(const Scratch& dir, const std::vector<std::string>& args) {
    return Lumora(dir, args, "/dev/null", std::string(), std::string(), FAKE_WORKER_EXE);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of a string or number field of a report line, as written.
std::string Field(const std::string& line, const std::string& name) {
    std::string key = "\"" + name + "\":";
    size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    if (line[at] == '"') {
        size_t end = at + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        return line.substr(at + 1, end - at - 1);
    }
    size_t end = line.find_first_of(",}]", at);
    if (line[at] == '[') end = line.find(']', at) + 1;
    return line.substr(at, end - at);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(LumoraBatchRun, AFailedWorkerFailsItsFileAloneAndTheRunGoesOn) {
    Scratch dir;
    for (const char* name : {"a.cgm", "crash-b.cgm", "d.cgm", "garbage-e.cgm"}) WriteFile(dir.File(name), Metafile(1));
    // Real conversions run under the default --timeout: no machine reaches it.
    Outcome r = WithFaults(dir, {"convert", "a.cgm", "crash-b.cgm", "d.cgm", "garbage-e.cgm", "--out-dir", "o", "-j",
                                 "2", "--format", "svg", "--report", "r.jsonl"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("lumora: crash-b.cgm: the worker stopped on signal " + std::to_string(SIGKILL) + " (" +
                         strsignal(SIGKILL) + ")\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("lumora: garbage-e.cgm: the worker answered with no result (no result frame where one was "
                         "due); it was stopped\n"),
              std::string::npos)
        << r.Err;
    // One failed line per stopped worker.
    for (const char* name : {"crash-b.cgm", "garbage-e.cgm"}) {
        EXPECT_EQ(Count(r.Err, std::string("lumora: ") + name + ": "), 1u) << name << "\n" << r.Err;
        EXPECT_EQ(Count(r.Err, std::string(" ") + name + " failed\n"), 1u) << name << "\n" << r.Err;
    }
    EXPECT_NE(r.Err.find("lumora: [2/4] crash-b.cgm failed\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("lumora: [4/4] garbage-e.cgm failed\n"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.substr(r.Err.rfind("lumora:")), "lumora: converted 2 of 4 files; 2 failed\n");
    EXPECT_EQ(dir.FilesUnder("o"), std::vector<std::string>({"a.svg", "d.svg"}));
    std::map<std::string, std::string> status;
    for (const auto& line : Lines(Slurp(dir.File("r.jsonl")))) status[Field(line, "path")] = Field(line, "status");
    EXPECT_EQ(
        status,
        (std::map<std::string, std::string>{
            {"a.cgm", "converted"}, {"crash-b.cgm", "crashed"}, {"d.cgm", "converted"}, {"garbage-e.cgm", "crashed"}}));
}

// A file that never ends is stopped at --timeout. Only it runs under the
// short limit: a worker's start alone may take longer on a busy machine.
TEST(LumoraBatchRun, AHungFileIsStoppedAtTheTimeout) {
    Scratch dir;
    WriteFile(dir.File("hang-c.cgm"), Metafile(1));
    Outcome r = WithFaults(
        dir, {"convert", "hang-c.cgm", "--out-dir", "o", "-j", "1", "--timeout", "0.5", "--report", "r.jsonl"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("lumora: hang-c.cgm: took longer than 0.5 seconds (--timeout); its worker was stopped\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("lumora: [1/1] hang-c.cgm failed\n"), std::string::npos) << r.Err;
    std::vector<std::string> lines = Lines(Slurp(dir.File("r.jsonl")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "status"), "timed out");
    EXPECT_EQ(dir.FilesUnder("o"), std::vector<std::string>());
}

// A file whose name looks like a warning and fails: its error shows under
// --quiet and is the report's error, not a warning, beside a real warning
// that --quiet silences and the report keeps.
TEST(LumoraBatchRun, AnErrorIsAnErrorWhateverTheFileNameSays) {
    Scratch dir;
    const std::string odd = "x: warning: y.cgm";
    WriteFile(dir.File(odd), Bytes{'n', 'o', 't', ' ', 'c', 'g', 'm', '\n'});
    WriteFile(dir.File("cut.cgm"), Metafile(1, true, false));  // no END METAFILE: converted with a warning
    Outcome r = Lumora(dir, {"convert", odd, "cut.cgm", "--out-dir", "o", "--report", "r.jsonl", "--quiet"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.find("lumora: " + odd + ": not a CGM file"), 0u) << r.Err;
    EXPECT_EQ(LineCount(r.Err), 1u) << r.Err;
    std::map<std::string, std::string> byPath;
    for (const auto& line : Lines(Slurp(dir.File("r.jsonl")))) byPath[Field(line, "path")] = line;
    ASSERT_EQ(byPath.size(), 2u);
    const std::string& failed = byPath[odd];
    EXPECT_EQ(Field(failed, "status"), "failed") << failed;
    EXPECT_EQ(Field(failed, "warnings"), "[]") << failed;
    EXPECT_EQ(Field(failed, "error").find(odd + ": not a CGM file"), 0u) << failed;
    const std::string& cut = byPath["cut.cgm"];
    EXPECT_EQ(Field(cut, "status"), "converted") << cut;
    EXPECT_EQ(Field(cut, "warnings").find("[\"cut.cgm: warning: damaged, 1 problem"), 0u) << cut;
    EXPECT_EQ(Field(cut, "error"), "") << cut;
}

// A run stopped by a hung file, a sheet's file lost and an input changed:
// the rerun with --update converts just those, and the report says so.
TEST(LumoraBatchRun, UpdateConvertsOnlyWhatIsMissingOrOlder) {
    Scratch dir;
    mkdir(dir.File("in").c_str(), 0777);
    for (const char* name : {"a.cgm", "c.cgm", "d.cgm"}) WriteFile(dir.File("in/") + name, Metafile(1));
    WriteFile(dir.File("in/m.cgm"), Metafile(3));
    // No --timeout: real conversions get the default, which no machine reaches.
    const std::vector<std::string> args = {"convert", "in",       "--recursive", "--out-dir", "o",      "-j",
                                           "2",       "--format", "svg",         "--report",  "r.jsonl"};
    Outcome first = WithFaults(dir, args);
    EXPECT_EQ(first.Status, 0) << first.Err;
    // The hung file, on its own under a short --timeout, is stopped and
    // leaves nothing.
    WriteFile(dir.File("in/hang-b.cgm"), Metafile(1));
    Outcome hung = WithFaults(
        dir, {"convert", "in/hang-b.cgm", "--out-dir", "o", "--format", "svg", "--timeout", "0.5", "--quiet"});
    EXPECT_EQ(hung.Status, 1) << hung.Err;
    EXPECT_EQ(dir.FilesUnder("o"),
              std::vector<std::string>({"a.svg", "c.svg", "d.svg", "m-0.svg", "m-1.svg", "m-2.svg"}));
    // The first sheet's file goes in place last: without it the file is not done.
    std::remove(dir.File("o/m-0.svg").c_str());
    // An input changed after its output was made.
    struct utimbuf later {
        time(nullptr) + 100, time(nullptr) + 100
    };
    utime(dir.File("in/c.cgm").c_str(), &later);

    std::vector<std::string> update = args;
    update.push_back("--update");
    Outcome second = Lumora(dir, update);  // lumora's own workers: hang-b converts
    EXPECT_EQ(second.Status, 0) << second.Err;
    EXPECT_NE(second.Err.find("lumora: converted 3 of 5 files; 0 failed; 2 up to date\n"), std::string::npos)
        << second.Err;
    std::map<std::string, std::string> status;
    for (const auto& line : Lines(Slurp(dir.File("r.jsonl")))) status[Field(line, "path")] = Field(line, "status");
    EXPECT_EQ(status, (std::map<std::string, std::string>{{"in/a.cgm", "up to date"},
                                                          {"in/c.cgm", "converted"},
                                                          {"in/d.cgm", "up to date"},
                                                          {"in/hang-b.cgm", "converted"},
                                                          {"in/m.cgm", "converted"}}));
    EXPECT_EQ(dir.FilesUnder("o").size(), 7u);
}

TEST(LumoraBatchRun, TheReportHasOneJsonLinePerFile) {
    Scratch dir;
    WriteFile(dir.File("two.cgm"), Metafile(2));
    Bytes cut = Metafile(1, true, false);  // no END METAFILE: converted with a warning
    WriteFile(dir.File("cut.cgm"), cut);
    std::string odd = "odd\n\xff.cgm";  // a newline and a byte that is no UTF-8
    WriteFile(dir.File(odd), Metafile(1));
    Outcome r = Lumora(dir, {"convert", "two.cgm", "cut.cgm", odd, "missing.cgm", "--out-dir", "o", "--report",
                             "r.jsonl", "--format", "pdf", "--quiet"});
    EXPECT_EQ(r.Status, 1);
    std::vector<std::string> lines = Lines(Slurp(dir.File("r.jsonl")));
    ASSERT_EQ(lines.size(), 4u);
    std::map<std::string, std::string> byPath;
    for (const auto& line : lines) {
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        for (const char* key : {"path", "status", "outputs", "sheets", "warnings", "seconds", "bytes"})
            EXPECT_NE(line.find(std::string("\"") + key + "\":"), std::string::npos) << key << " in " << line;
        byPath[Field(line, "path")] = line;
    }
    const std::string& two = byPath["two.cgm"];
    EXPECT_EQ(Field(two, "status"), "converted");
    EXPECT_EQ(Field(two, "outputs"), "[\"o/two.pdf\"]");
    EXPECT_EQ(Field(two, "sheets"), "2");
    EXPECT_EQ(Field(two, "warnings"), "[]");
    EXPECT_EQ(Field(two, "bytes"), std::to_string(Metafile(2).size()));
    EXPECT_NE(Field(byPath["cut.cgm"], "warnings").find("cut.cgm: warning: damaged"), std::string::npos)
        << byPath["cut.cgm"];
    EXPECT_EQ(Field(byPath["missing.cgm"], "status"), "failed");
    EXPECT_EQ(Field(byPath["missing.cgm"], "outputs"), "[]");
    const std::string& oddLine = byPath["odd\\u000a\\udcff.cgm"];
    EXPECT_EQ(Field(oddLine, "outputs"), "[\"o/odd\\u000a\\udcff.pdf\"]") << oddLine;
}

// The report is an output like the others: never an input, put in place
// whole, and a write that fails is the run's failure.
TEST(LumoraBatchRun, TheReportIsWrittenAsAnyOutputIs) {
    Scratch dir;
    WriteFile(dir.File("a.cgm"), Metafile(1));
    WriteFile(dir.File("b.cgm"), Metafile(1));
    const std::string before = Slurp(dir.File("a.cgm"));
    // An input under another name (a link) is refused, before anything runs.
    ASSERT_EQ(symlink("a.cgm", dir.File("r.jsonl").c_str()), 0);
    Outcome linked = Lumora(dir, {"convert", "a.cgm", "b.cgm", "--out-dir", "o", "--report", "r.jsonl"});
    EXPECT_EQ(linked.Status, 2) << linked.Err;
    EXPECT_EQ(linked.Err, "lumora: r.jsonl: is an input file; choose another report\ntry lumora --help\n");
    EXPECT_EQ(Slurp(dir.File("a.cgm")), before);
    EXPECT_EQ(ModeOf(dir.File("o")), 0u);
    // An old report is replaced whole, with no temporary left beside it.
    std::remove(dir.File("r.jsonl").c_str());
    WriteFile(dir.File("r.jsonl"), Bytes(5000, 'x'));
    Outcome r = Lumora(dir, {"convert", "a.cgm", "b.cgm", "--out-dir", "o", "--report", "r.jsonl", "--quiet"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(Slurp(dir.File("r.jsonl"))).size(), 2u);
    EXPECT_EQ(Slurp(dir.File("r.jsonl")).find('x'), std::string::npos);
    for (const auto& f : dir.FilesUnder("")) EXPECT_NE(f.rfind(".lm", 0), 0u) << f;
    // A report that cannot be written fails the run, naming it; the files
    // are converted all the same. The report outgrows the largest file the
    // run may write (1 KiB; the tiny pictures stay below it), as on a full
    // disk, and the write fails instead of killing the process.
    std::vector<std::string> args = {"convert"}, expected;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "c" + std::to_string(10 + i) + ".cgm";
        const std::string a = Slurp(dir.File("a.cgm"));
        WriteFile(dir.File(name), Bytes(a.begin(), a.end()));
        args.push_back(name);
        expected.push_back("c" + std::to_string(10 + i) + ".png");
    }
    for (const char* a : {"--out-dir", "o2", "--width", "8", "--report", "big.jsonl", "--quiet", "-j", "1"})
        args.push_back(a);
    Outcome full = Lumora(dir, args, "/dev/null", std::string(), "ulimit -f 2; trap '' XFSZ");
    EXPECT_EQ(full.Status, 1) << full.Err;
    EXPECT_EQ(full.Err, std::string("lumora: big.jsonl: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(dir.FilesUnder("o2"), expected);
}

// Every line of a file that did not convert says why, whatever the way it
// failed.
TEST(LumoraBatchRun, EveryFailedLineHasItsError) {
    Scratch dir;
    WriteFile(dir.File("not.cgm"), Bytes{'n', 'o', 't', '\n'});
    WriteFile(dir.File("cut.cgm"), Metafile(1, true, false));  // damaged: fails under --strict
    WriteFile(dir.File("crash-a.cgm"), Metafile(1));
    WriteFile(dir.File("garbage-b.cgm"), Metafile(1));
    mkdir(dir.File("folder").c_str(), 0777);
    Outcome r = WithFaults(dir, {"convert", "not.cgm", "cut.cgm", "crash-a.cgm", "garbage-b.cgm", "missing.cgm",
                                 "folder", "--out-dir", "o", "--strict", "--report", "r.jsonl", "--quiet"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    std::vector<std::string> lines = Lines(Slurp(dir.File("r.jsonl")));
    EXPECT_EQ(lines.size(), 6u);
    for (const auto& line : lines) {
        EXPECT_NE(Field(line, "status"), "converted") << line;
        EXPECT_NE(Field(line, "error"), "") << line;
    }
}

// Four shards run one after another make exactly the files of one whole run,
// each file converted once.
TEST(LumoraBatchRun, FourShardsMakeOneWholeRun) {
    Scratch dir;
    mkdir(dir.File("in").c_str(), 0777);
    mkdir(dir.File("in/sub").c_str(), 0777);
    std::vector<std::string> inputs;
    for (int i = 0; i < 10; ++i) inputs.push_back((i % 3 ? "in/f" : "in/sub/f") + std::to_string(i) + ".cgm");
    inputs.push_back("in/x.cgm");    // four sheets: x-0 ... x-3, which meets x-1.cgm
    inputs.push_back("in/x-1.cgm");  // so both keep their whole names in every shard
    for (const auto& in : inputs) WriteFile(dir.File(in), Metafile(in == "in/x.cgm" ? 4 : 1));
    // PNG: an SVG's element ids count the surfaces its process made before.
    const std::vector<std::string> common = {"convert", "in", "--recursive", "--width", "32", "--quiet"};

    std::vector<std::string> whole = common;
    whole.insert(whole.end(), {"--out-dir", "whole"});
    ASSERT_EQ(Lumora(dir, whole).Status, 0);

    std::multiset<std::string> converted;
    std::set<size_t> sizes;
    for (int k = 0; k < 4; ++k) {
        std::vector<std::string> shard = common;
        std::string report = "r" + std::to_string(k) + ".jsonl";
        shard.insert(shard.end(), {"--out-dir", "shards", "--shard", std::to_string(k + 1) + "/4", "--report", report});
        Outcome r = Lumora(dir, shard);
        EXPECT_EQ(r.Status, 0) << r.Err;
        std::vector<std::string> lines = Lines(Slurp(dir.File(report)));
        sizes.insert(lines.size());
        for (const auto& line : lines) converted.insert(Field(line, "path"));
    }
    EXPECT_EQ(converted, std::multiset<std::string>(inputs.begin(), inputs.end()));
    EXPECT_GT(sizes.size(), 1u);  // the shares differ: files are spread, not all in one
    std::vector<std::string> made = dir.FilesUnder("whole");
    ASSERT_EQ(dir.FilesUnder("shards"), made);
    for (const auto& f : made) EXPECT_EQ(Slurp(dir.File("shards/" + f)), Slurp(dir.File("whole/" + f))) << f;
    EXPECT_EQ(std::count(made.begin(), made.end(), "x.cgm-3.png"), 1);
}

// The share of a file is FNV-1a (64 bits) of its relative path modulo N, as
// docs/batch.md documents: scripts outside lumora may compute it.
TEST(LumoraBatchRun, TheShardOfAPathIsDocumentedFnv1a) {
    Scratch dir;
    mkdir(dir.File("in").c_str(), 0777);
    mkdir(dir.File("in/sub").c_str(), 0777);
    // FNV-1a("a.cgm") % 4 == 3, ("sub/b.cgm") % 4 == 3, ("x-1.cgm") % 4 == 2:
    // shards 4 and 3 of 4 (shards count from 1).
    for (const char* name : {"in/a.cgm", "in/sub/b.cgm", "in/x-1.cgm"}) WriteFile(dir.File(name), Metafile(1));
    struct Case {
        const char* Shard;
        std::vector<std::string> Made;
    };
    const Case cases[] = {{"4/4", {"a.svg", "sub/b.svg"}}, {"3/4", {"x-1.svg"}}, {"1/4", {}}, {"1/1", {}}};
    for (const auto& c : cases) {
        std::string out = std::string("o") + c.Shard[0] + c.Shard[2];
        Outcome r = Lumora(
            dir, {"convert", "in", "--recursive", "--format", "svg", "--out-dir", out, "--shard", c.Shard, "--quiet"});
        EXPECT_EQ(r.Status, 0) << c.Shard << r.Err;
        if (std::string(c.Shard) != "1/1") {
            EXPECT_EQ(dir.FilesUnder(out), c.Made) << c.Shard;
        }
    }
    EXPECT_EQ(dir.FilesUnder("o11").size(), 3u);
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// Memory that runs out is "out of memory" wherever it runs out: in a batch's
// worker (--max-memory; the drawing's points come from a pool that throws),
// while the batch counts the sheets of a file whose name could meet another's
// (under the same limit), and in a single conversion under a data limit.
TEST(LumoraBatchRun, MemoryThatRunsOutIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer's shadow memory alone passes any such limit, and its
    // reservation fails under `ulimit -d`: the limits mean nothing there.
    GTEST_SKIP() << "memory limits are not measurable under AddressSanitizer";
#endif
    Scratch dir;
    cgmtest::CgmWriter w;
    w.BeginMetafile("big").BeginPicture("p").BeginPictureBody();
    std::vector<std::pair<double, double>> points(3000000, {1, 2});
    w.Polyline(points).EndPicture().EndMetafile();
    WriteFile(dir.File("x.cgm"), w.Data());
    WriteFile(dir.File("x-1.cgm"), Metafile(1));
    Outcome batch = Lumora(dir, {"convert", "x.cgm", "x-1.cgm", "--out-dir", "o", "--max-memory", "40M", "--report",
                                 "r.jsonl", "--quiet"});
    EXPECT_EQ(batch.Status, 1) << batch.Err;
    EXPECT_EQ(batch.Err.find("signal"), std::string::npos) << batch.Err;
    std::vector<std::string> lines = Lines(Slurp(dir.File("r.jsonl")));
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        if (Field(line, "path") == "x.cgm") {
            EXPECT_EQ(Field(line, "status"), "out of memory") << line;
        } else {
            EXPECT_EQ(Field(line, "status"), "converted") << line;
        }
    }
    Outcome single = Lumora(dir, {"convert", "x.cgm", "-o", "x.png"}, "/dev/null", std::string(), "ulimit -d 60000");
    EXPECT_EQ(single.Status, 1);
    EXPECT_NE(single.Err.find("lumora: x.cgm: out of memory\n"), std::string::npos) << single.Err;
    EXPECT_EQ(ModeOf(dir.File("x.png")), 0u);
}

}  // namespace
}  // namespace clitest
