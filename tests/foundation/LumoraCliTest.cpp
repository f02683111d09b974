// The lumora program: dump on each kind of file, the failure message and exit
// status for files no parser takes, structure, load and --help.

#include "FoundationSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>
#include <sys/wait.h>

namespace foundtest {
namespace {

// Runs the lumora executable through the shell and judges it by exit status, standard output and
// standard error, collected in an Outcome. Input files and captured streams live in the test's
// TempDir. Every run overwrites the same two capture files, so runs in one folder must follow one
// another; Lumora() copies the text into the Outcome before it returns, which lets tests compare
// earlier runs with later ones.
struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs lumora with the arguments (each quoted) and collects both streams.
Outcome Lumora(const TempDir& dir, const std::vector<std::string>& args) {
    // The single quotes keep spaces and empty arguments intact: an empty string becomes '' and
    // still reaches the program as an argument. Arguments must not contain a single quote
    // themselves.
    std::string command = std::string("'") + LUMORA_EXE + "'";
    for (const auto& a : args) command += " '" + a + "'";
    std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
    command += " >'" + out + "' 2>'" + err + "' </dev/null";
    Outcome r;
    int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS has meaning only after a normal exit.
    // Anything else gives -1, which cannot pass for success.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
}

// True when the JSON names a sheets array with at least one sheet in it.
bool HasASheet(const std::string& json) {
    size_t at = json.find("\"sheets\":[");
    if (at == std::string::npos) return false;
    // The searched text is 10 characters long, so at + 10 is the first character after the
    // bracket. An empty array gives ']' there and the result is false.
    size_t next = json.find_first_not_of(" \n\r\t", at + 10);
    return next != std::string::npos && json[next] == '{';
}

TEST(LumoraDump, EachEncodingGivesADrawing) {
    TempDir dir;
    const std::pair<const char*, Bytes> files[] = {
        {"binary", OnePictureMetafile()},
        {"clear text", ClearTextMetafile()},
        {"gzip of binary", Gzip(OnePictureMetafile())},
        {"gzip of clear text", Gzip(ClearTextMetafile())},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        // Every encoding is written under the same name, so the file name gives no hint of what
        // the file holds.
        std::string path = dir.Write("in.cgm", f.second);
        Outcome r = Lumora(dir, {"dump", path});
        EXPECT_EQ(r.Status, 0) << r.Err;
        // Calling front() on an empty string is undefined, so the test stops here if nothing was
        // printed.
        ASSERT_FALSE(r.Out.empty());
        EXPECT_EQ(r.Out.front(), '{');
        EXPECT_TRUE(HasASheet(r.Out)) << r.Out.substr(0, 200);
        EXPECT_NE(r.Out.find("\"header_setting_1\":2"), std::string::npos);

        // The same JSON goes to a file with -o.
        std::string json = dir.File("out.json");
        Outcome toFile = Lumora(dir, {"dump", path, "-o", json});
        EXPECT_EQ(toFile.Status, 0);
        EXPECT_EQ(Slurp(json), r.Out);
    }
}

TEST(LumoraDump, FilesNoParserTakesFail) {
    TempDir dir;
    // One line: the file, the host's reason and the plug-in's message.
    const std::tuple<const char*, Bytes, const char*> files[] = {
        {"leading 0", FromText("0 \x21 character encoding"), "not a CGM file"},
        {"leading tab", FromText("\tBEGMF 'x';"), "not a CGM file"},
        {"empty", Bytes{}, "empty file"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(std::get<0>(f));
        std::string path = dir.Write("bad.cgm", std::get<1>(f));
        // Both commands must fail in the same way. Standard error is compared whole, so an extra
        // line would fail the test too.
        for (const char* command : {"dump", "load"}) {
            Outcome r = Lumora(dir, {command, path});
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, "lumora: " + path + ": " + std::get<2>(f) + " (Failed to parse drawing file.)\n");
            EXPECT_EQ(r.Out, "");
        }
    }
    std::string missingPath = dir.File("missing.cgm");
    Outcome missing = Lumora(dir, {"dump", missingPath});
    EXPECT_EQ(missing.Status, 1);
    // Here the reason is the system's error text, and the plug-in's message is the one for a
    // failed fetch, not a failed parse.
    EXPECT_EQ(missing.Err, "lumora: " + missingPath + ": No such file or directory (Error loading drawing file.)\n");
}

TEST(LumoraDump, RejectsABadArcTolerance) {
    TempDir dir;
    std::string path = dir.Write("in.cgm", OnePictureMetafile());
    // "1.5x" starts with a valid number, so it is refused only if the whole value is checked.
    for (const char* value : {"", "abc", "1.5x"}) {
        SCOPED_TRACE(value);
        Outcome r = Lumora(dir, {"dump", path, "--arc-fit", value});
        EXPECT_NE(r.Status, 0);
        EXPECT_EQ(r.Out, "");
    }
    Outcome ok = Lumora(dir, {"dump", path, "--arc-fit", "0.5"});
    EXPECT_EQ(ok.Status, 0) << ok.Err;
}

TEST(LumoraDump, TraceGoesToStderrOnly) {
    // The binary reader traces what it does not handle (BEGIN PICTURE BODY in
    // the body among them).
    TempDir dir;
    std::string path = dir.Write("in.cgm", OnePictureMetafile());
    // The run without --trace is the baseline: its standard error is empty, so whatever the second
    // run writes there comes from the option, and the JSON must not change.
    Outcome plain = Lumora(dir, {"dump", path});
    Outcome traced = Lumora(dir, {"dump", path, "--trace"});
    EXPECT_EQ(plain.Status, 0);
    EXPECT_EQ(traced.Status, 0);
    EXPECT_EQ(plain.Err, "");
    EXPECT_EQ(traced.Out, plain.Out);
    ASSERT_FALSE(traced.Err.empty());
    EXPECT_EQ(traced.Err.back(), '\n');
}

TEST(Lumora, StructureLoadAndHelp) {
    TempDir dir;
    std::string path = dir.Write("engine.cgm", OnePictureMetafile());
    Outcome structure = Lumora(dir, {"structure", path});
    EXPECT_EQ(structure.Status, 0);
    EXPECT_NE(structure.Out.find("\"Root\""), std::string::npos);
    EXPECT_NE(structure.Out.find("\"engine.cgm\""), std::string::npos);

    Outcome load = Lumora(dir, {"load", path, "--trace"});
    EXPECT_EQ(load.Status, 0) << load.Err;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the output begins with "sheets ".
    EXPECT_EQ(load.Out.rfind("sheets ", 0), 0u) << load.Out;

    Outcome help = Lumora(dir, {"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("dump FILE"), std::string::npos);

    // For wrong usage only a non-zero status is required, not a particular one.
    Outcome nothing = Lumora(dir, {});
    EXPECT_NE(nothing.Status, 0);
    Outcome twoFiles = Lumora(dir, {"dump", path, path});
    EXPECT_NE(twoFiles.Status, 0);
}

}  // namespace
}  // namespace foundtest
