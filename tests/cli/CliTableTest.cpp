// lumora as a user scripts it: each invocation with the exit status, the
// line on standard error and the files left behind in the output folder.

#include "CliSupport.h"

#include <cstring>
#include <unistd.h>

namespace clitest {
namespace {

const char* kTwoTextPictures =
    "BEGMF 'two';\nMFVERSION 1;\n"
    "BEGPIC 'one';\nBEGPICBODY;\nLINE (0,0) (100,100);\nENDPIC;\n"
    "BEGPIC 'two';\nBEGPICBODY;\nLINE (0,0) (100,50);\nENDPIC;\nENDMF;\n";

// The fixtures every case may name, in a fresh folder; outputs go to out/.
void MakeFixtures(const Scratch& dir) {
    WriteFile(dir.File("good.cgm"), Metafile(2));
    WriteFile(dir.File("one.cgm"), Metafile(1));
    WriteFile(dir.File("many.cgm"), Metafile(11));
    std::string text = kTwoTextPictures;
    WriteFile(dir.File("text.cgm"), Bytes(text.begin(), text.end()));

    cgmtest::CgmWriter cut;
    cut.BeginMetafile("cut").MetafileVersion(1).BeginPicture("p").BeginPictureBody();
    cut.Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Bytes cutBytes = cut.Data();
    cutBytes.resize(cutBytes.size() - 5);  // inside the polyline's points
    WriteFile(dir.File("cut.cgm"), cutBytes);
    WriteFile(dir.File("noend.cgm"), Metafile(2, true, false));
    WriteFile(dir.File("open.cgm"), Metafile(2, false, true));

    cgmtest::CgmWriter unknown;
    unknown.BeginMetafile("unknown").MetafileVersion(1).BeginPicture("p").BeginPictureBody();
    unknown.Polyline({{0, 0}, {10, 10}});
    unknown.Element(12, 3, Bytes{1, 2}).Element(15, 127);
    unknown.EndPicture().EndMetafile();
    WriteFile(dir.File("unknown.cgm"), unknown.Data());

    Bytes gz = Gzip(Metafile(40));
    gz.resize(gz.size() / 2);
    WriteFile(dir.File("cut.cgm.gz"), gz);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    WriteFile(dir.File("a.png"), png);
    WriteFile(dir.File("empty.cgm"), Bytes{});
    WriteFile(dir.File("-dash.cgm"), Metafile(1));
    mkdir(dir.File("folder").c_str(), 0777);
    mkdir(dir.File("out").c_str(), 0777);
}

struct Case {
    const char* Name;
    std::vector<std::string> Args;  // "{D}" is replaced by the scratch folder
    int Status;
    const char* Err;                // expected on standard error (a part of it); "" for nothing at all
    std::vector<std::string> Left;  // the files in out/ afterwards
    const char* Stdin = "/dev/null";
    size_t ErrLines = 1;  // lines on standard error (0: not checked)
};

void RunCase(const Case& c) {
    SCOPED_TRACE(c.Name);
    Scratch dir;
    MakeFixtures(dir);
    std::vector<std::string> args;
    for (std::string a : c.Args) {
        for (size_t at = a.find("{D}"); at != std::string::npos; at = a.find("{D}")) a.replace(at, 3, dir.Path);
        args.push_back(a);
    }
    std::string input = c.Stdin;
    if (input != "/dev/null") input = dir.File(input);
    Outcome r = Lumora(dir, args, input);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    if (*c.Err)
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    else
        EXPECT_EQ(r.Err, "");
    if (c.ErrLines && *c.Err) {
        EXPECT_EQ(LineCount(r.Err), c.ErrLines) << r.Err;
    }
    EXPECT_EQ(dir.FilesUnder("out"), c.Left);
}

TEST(LumoraCli, FailuresNameTheFileAndTheReason) {
    const Case cases[] = {
        {"missing",
         {"dump", "missing.cgm"},
         1,
         "lumora: missing.cgm: No such file or directory (Error loading drawing file.)\n",
         {}},
        {"folder", {"dump", "folder"}, 1, "lumora: folder: Is a directory (Error loading drawing file.)\n", {}},
        {"empty", {"load", "empty.cgm"}, 1, "lumora: empty.cgm: empty file (Failed to parse drawing file.)\n", {}},
        {"png", {"dump", "a.png"}, 1, "lumora: a.png: not a CGM file (Failed to parse drawing file.)\n", {}},
        {"png convert", {"convert", "a.png", "-o", "out/a.png"}, 1, "lumora: a.png: not a CGM file", {}},
        {"structure of a png", {"structure", "a.png"}, 1, "lumora: a.png: not a CGM file\n", {}},
        {"structure of nothing",
         {"structure", "missing.cgm"},
         1,
         "lumora: missing.cgm: No such file or directory\n",
         {}},
        {"structure of a folder", {"structure", "folder"}, 1, "lumora: folder: Is a directory\n", {}},
        {"sheet beyond",
         {"convert", "good.cgm", "-o", "out/x.png", "--sheet", "2"},
         1,
         "lumora: good.cgm: has 2 sheets (counted from 0); there is no sheet 2\n",
         {}},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(LumoraCli, PermissionsAreTheSystemsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    Scratch dir;
    MakeFixtures(dir);
    ASSERT_EQ(chmod(dir.File("good.cgm").c_str(), 0), 0);
    mkdir(dir.File("locked").c_str(), 0555);
    Outcome unreadable = Lumora(dir, {"dump", "good.cgm"});
    EXPECT_EQ(unreadable.Status, 1);
    EXPECT_EQ(unreadable.Err, "lumora: good.cgm: Permission denied (Error loading drawing file.)\n");
    // The output's folder is refused before the file is loaded.
    Outcome locked = Lumora(dir, {"convert", "one.cgm", "-o", "locked/x.png"});
    EXPECT_EQ(locked.Status, 1);
    EXPECT_EQ(locked.Err, "lumora: locked/x.png: Permission denied\n");
}

TEST(LumoraCli, DamagedFilesWarnOrFailWithStrict) {
    const char* more = "; use --trace for details\n";
    const Case cases[] = {
        {"cut inside an element",
         {"dump", "cut.cgm"},
         0,
         "lumora: cut.cgm: warning: damaged, 1 problem: the data ends inside an element; use --trace for details\n",
         {}},
        {"no END METAFILE",
         {"load", "noend.cgm"},
         0,
         "warning: damaged, 1 problem: the data ends before END METAFILE",
         {}},
        {"pictures without END PICTURE",
         {"load", "open.cgm"},
         0,
         "2 problems: 1 picture without END PICTURE, END METAFILE inside a picture body",
         {}},
        {"unknown elements", {"dump", "unknown.cgm"}, 0, "2 problems: 2 unknown elements skipped", {}},
        {"cut gzip", {"load", "cut.cgm.gz"}, 0, "the gzip stream is cut short", {}},
        {"strict fails", {"load", "cut.cgm", "--strict"}, 1, "lumora: cut.cgm: damaged, 1 problem", {}},
        {"strict writes nothing", {"convert", "cut.cgm", "--strict", "-o", "out/x.png"}, 1, more, {}},
        {"quiet", {"convert", "cut.cgm", "--quiet", "-o", "out/x.png"}, 0, "", {"x.png"}},
        {"converted anyway", {"convert", "cut.cgm", "-o", "out/x.svg"}, 0, more, {"x.svg"}},
        {"sound file", {"convert", "good.cgm", "--strict", "-o", "out/x.pdf"}, 0, "", {"x.pdf"}},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(LumoraCli, StandardStreams) {
    const Case cases[] = {
        {"stdin", {"convert", "-", "-o", "out/x.png"}, 0, "", {"x-0.png", "x-1.png"}, "good.cgm"},
        {"stdin gzip", {"load", "-"}, 0, "warning: damaged", {}, "cut.cgm.gz"},
        {"stdin not CGM",
         {"dump", "-"},
         1,
         "lumora: standard input: not a CGM file (Failed to parse drawing file.)\n",
         {},
         "a.png"},
        {"stdout needs a format",
         {"convert", "good.cgm", "-o", "-"},
         2,
         "lumora: -o - needs --format",
         {},
         "/dev/null",
         2},
        {"stdout takes one sheet",
         {"convert", "good.cgm", "-o", "-", "--format", "svg"},
         1,
         "lumora: good.cgm: has 2 sheets; standard output takes one: give --sheet N, or write PDF\n",
         {}},
    };
    for (const auto& c : cases) RunCase(c);

    Scratch dir;
    MakeFixtures(dir);
    Outcome pdf = Lumora(dir, {"convert", "good.cgm", "-o", "-", "--format", "pdf"});
    EXPECT_EQ(pdf.Status, 0) << pdf.Err;
    EXPECT_EQ(pdf.Out.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(pdf.Out.find("/Count 2"), std::string::npos);
    Outcome png = Lumora(dir, {"convert", "-", "-o", "-", "--format", "png", "--sheet", "1"}, dir.File("good.cgm"));
    EXPECT_EQ(png.Status, 0) << png.Err;
    EXPECT_EQ(png.Out.compare(0, 4, "\x89PNG"), 0);
    Outcome dump = Lumora(dir, {"dump", "-"}, dir.File("text.cgm"));
    EXPECT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_EQ(dump.Out.compare(0, 1, "{"), 0);

    // A pipe is read once, like standard input.
    std::string fifo = dir.File("pipe.cgm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string writer = "cat " + Quote(dir.File("good.cgm")) + " > " + Quote(fifo) + " &";
    ASSERT_EQ(std::system(writer.c_str()), 0);
    Outcome piped = Lumora(dir, {"convert", "pipe.cgm", "-o", "out/p.pdf"});
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"p.pdf"}));

    // Nothing is left in the temporary folder: the copies are removed.
    EXPECT_EQ(dir.FilesUnder(".tmp"), std::vector<std::string>());
}

TEST(LumoraCli, StandardOutputThatCannotBeWrittenFails) {
    Scratch dir;
    MakeFixtures(dir);
    for (std::vector<std::string> args : {std::vector<std::string>{"load", "good.cgm"},
                                          {"structure", "good.cgm"},
                                          {"dump", "good.cgm"},
                                          {"convert", "good.cgm", "-o", "-", "--format", "pdf"}}) {
        SCOPED_TRACE(args[0]);
        // Standard output is a file that may not grow (standard error goes
        // through a pipe to a reader outside the limit).
        std::string command = "(ulimit -f 0; trap '' XFSZ; exec \"$LUMORA\"";
        for (const auto& a : args) command += " " + Quote(a);
        Outcome r = Shell(dir, "{ " + command + " <good.cgm >full) 2>&1; echo $? >rc; } | cat >&2; exit $(cat rc)");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "lumora: standard output: File too large\n");
    }
}

TEST(LumoraCli, OutputsAreWholeOrAbsent) {
    const Case cases[] = {
        {"two sheets", {"convert", "good.cgm", "-o", "out/g.svg"}, 0, "", {"g-0.svg", "g-1.svg"}},
        {"padded",
         {"convert", "many.cgm", "-o", "out/m.png", "--width", "20"},
         0,
         "",
         {"m-00.png", "m-01.png", "m-02.png", "m-03.png", "m-04.png", "m-05.png", "m-06.png", "m-07.png", "m-08.png",
          "m-09.png", "m-10.png"}},
        {"one sheet as named", {"convert", "good.cgm", "-o", "out/one.png", "--sheet", "1"}, 0, "", {"one.png"}},
        // Sheet 0 (wide) would fit; sheet 1 (square) would not: nothing is written.
        {"every sheet checked first",
         {"convert", "good.cgm", "-o", "out/big.png", "--width", "16000"},
         1,
         "lumora: good.cgm: sheet 1 would be 16000 x 16000 pixels",
         {}},
        {"output is the input",
         {"dump", "good.cgm", "-o", "good.cgm"},
         1,
         "lumora: good.cgm: is the input file; choose another output\n",
         {}},
        {"output is the input, by another name",
         {"convert", "good.cgm", "-o", "./good.cgm", "--format", "png"},
         1,
         "is the input file",
         {}},
        // The folder is checked before the (failing) load.
        {"no such folder",
         {"convert", "a.png", "-o", "nowhere/x.png"},
         1,
         "lumora: nowhere/x.png: No such file or directory\n",
         {}},
        {"output is a folder", {"dump", "good.cgm", "-o", "out"}, 1, "lumora: out: Is a directory\n", {}},
        {"dump to a file", {"dump", "good.cgm", "-o", "out/g.json"}, 0, "", {"g.json"}},
        {"background", {"convert", "one.cgm", "-o", "out/b.png", "--background", "#003366"}, 0, "", {"b.png"}},
    };
    for (const auto& c : cases) RunCase(c);

    // --background none: a PNG with alpha (colour type 6), the file's own
    // background otherwise (colour type 2); no page rectangle in SVG.
    Scratch dir;
    MakeFixtures(dir);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/t.png", "--background", "none"}).Status, 0);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/o.png"}).Status, 0);
    EXPECT_EQ(Slurp(dir.File("out/t.png")).at(25), 6);
    EXPECT_EQ(Slurp(dir.File("out/o.png")).at(25), 2);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/t.svg", "--background", "none"}).Status, 0);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/o.svg"}).Status, 0);
    EXPECT_EQ(Slurp(dir.File("out/t.svg")).find("<rect"), std::string::npos);
    EXPECT_NE(Slurp(dir.File("out/o.svg")).find("<rect"), std::string::npos);
    // No temporary output is left beside the outputs.
    for (const auto& f : dir.FilesUnder("out")) EXPECT_NE(f[0], '.') << f;
}

TEST(LumoraCli, UsageErrorsAreOneLineAndExitTwo) {
    const char* hint = "\ntry lumora --help\n";
    const Case cases[] = {
        {"typo in an option",
         {"convert", "good.cgm", "-o", "out/x.png", "--widht", "3"},
         2,
         "lumora: unknown option --widht (did you mean --width?)\ntry lumora --help\n",
         {},
         "/dev/null",
         2},
        {"typo in a command",
         {"covnert", "good.cgm"},
         2,
         "lumora: unknown command covnert (did you mean convert?)\n",
         {},
         "/dev/null",
         2},
        {"no command", {}, 2, hint, {}, "/dev/null", 2},
        {"two files", {"dump", "good.cgm", "one.cgm"}, 2, hint, {}, "/dev/null", 2},
        {"option of another command",
         {"structure", "good.cgm", "--width", "3"},
         2,
         "lumora: --width does not apply to structure\n",
         {},
         "/dev/null",
         2},
        {"flag with a value", {"dump", "good.cgm", "--trace=yes"}, 2, "--trace takes no value", {}, "/dev/null", 2},
        {"missing value", {"convert", "good.cgm", "-o"}, 2, "-o needs a value", {}, "/dev/null", 2},
        {"arc-fit abc",
         {"dump", "good.cgm", "--arc-fit", "abc"},
         2,
         "--arc-fit takes a positive number",
         {},
         "/dev/null",
         2},
        {"arc-fit nan",
         {"load", "good.cgm", "--arc-fit=nan"},
         2,
         "--arc-fit takes a positive number",
         {},
         "/dev/null",
         2},
        {"arc-fit negative",
         {"load", "good.cgm", "--arc-fit", "-5"},
         2,
         "lumora: --arc-fit takes a positive number, not '-5'",
         {},
         "/dev/null",
         2},
        {"empty output name",
         {"convert", "good.cgm", "-o", ""},
         2,
         "lumora: -o takes a file name, not ''",
         {},
         "/dev/null",
         2},
        {"-h is the height",
         {"convert", "one.cgm", "-h", "x", "-o", "out/h.png"},
         2,
         "lumora: --height takes a positive number up to 10000000, not 'x'",
         {},
         "/dev/null",
         2},
        {"width nan",
         {"convert", "good.cgm", "-o", "out/x.png", "--width", "nan"},
         2,
         "--width takes a positive number",
         {},
         "/dev/null",
         2},
        {"width overflow",
         {"convert", "good.cgm", "-o", "out/x.png", "--width", "1e999"},
         2,
         "--width takes",
         {},
         "/dev/null",
         2},
        {"width hex",
         {"convert", "good.cgm", "-o", "out/x.png", "--width=0x10"},
         2,
         "--width takes",
         {},
         "/dev/null",
         2},
        {"sheet overflow",
         {"convert", "good.cgm", "-o", "out/x.png", "--sheet", "99999999999999999999"},
         2,
         "--sheet takes a sheet number",
         {},
         "/dev/null",
         2},
        {"sheet negative",
         {"convert", "good.cgm", "-o", "out/x.png", "--sheet=-1"},
         2,
         "--sheet takes",
         {},
         "/dev/null",
         2},
        {"dpi on svg",
         {"convert", "good.cgm", "-o", "out/x.svg", "--dpi", "300"},
         2,
         "--dpi applies to PNG only",
         {},
         "/dev/null",
         2},
        {"dpi with width",
         {"convert", "good.cgm", "-o", "out/x.png", "--dpi", "300", "--width", "10"},
         2,
         "--dpi cannot go with --width",
         {},
         "/dev/null",
         2},
        {"bad colour",
         {"convert", "good.cgm", "-o", "out/x.png", "--background", "#12345"},
         2,
         "--background takes",
         {},
         "/dev/null",
         2},
        {"bad format",
         {"convert", "good.cgm", "-o", "-", "--format", "gif"},
         2,
         "--format takes png, svg, pdf or json",
         {},
         "/dev/null",
         2},
        {"unknown extension",
         {"convert", "good.cgm", "-o", "out/x.gif"},
         2,
         "cannot tell the format of out/x.gif",
         {},
         "/dev/null",
         2},
        {"jobs zero",
         {"convert", "good.cgm", "--out-dir", "out", "-j", "0"},
         2,
         "-j takes a number of workers",
         {},
         "/dev/null",
         2},
        {"jobs without out-dir",
         {"convert", "good.cgm", "-o", "out/x.png", "-j2"},
         2,
         "-j and --recursive need --out-dir",
         {},
         "/dev/null",
         2},
        {"update without out-dir",
         {"convert", "good.cgm", "-o", "out/x.png", "--update"},
         2,
         "--update needs --out-dir",
         {},
         "/dev/null",
         2},
        {"shard out of range",
         {"convert", "good.cgm", "--out-dir", "out", "--shard", "5/4"},
         2,
         "--shard takes K/N with N from 1 to 1000000 and K from 1 to N, not '5/4'",
         {},
         "/dev/null",
         2},
        {"shards count from 1",
         {"convert", "good.cgm", "--out-dir", "out", "--shard", "0/4"},
         2,
         "--shard takes K/N with N from 1 to 1000000 and K from 1 to N, not '0/4'",
         {},
         "/dev/null",
         2},
        {"memory without unit it knows",
         {"convert", "good.cgm", "--out-dir", "out", "--max-memory", "2X"},
         2,
         "--max-memory takes a size from 16M to 1024T like 800M or 2G, not '2X'",
         {},
         "/dev/null",
         2},
        {"timeout zero",
         {"convert", "good.cgm", "--out-dir", "out", "--timeout", "0"},
         2,
         "--timeout takes a number of seconds",
         {},
         "/dev/null",
         2},
        {"serve port out of range",
         {"serve", ".", "--port", "70000"},
         2,
         "lumora: --port takes a port number from 0 to 65535, not '70000'\n",
         {},
         "/dev/null",
         2},
        {"serve option on another command",
         {"dump", "good.cgm", "--bind", "0.0.0.0"},
         2,
         "lumora: --bind does not apply to dump\n",
         {},
         "/dev/null",
         2},
        {"serve a file", {"serve", "good.cgm", "--cache", "out/cache"}, 1, "lumora: good.cgm: not a folder\n", {}},
        {"info of no CGM", {"info", "out"}, 1, "lumora: out: ", {}},
        {"print-outputs to standard output",
         {"convert", "good.cgm", "-o", "-", "--format", "png", "--print-outputs"},
         2,
         "--print-outputs cannot go with -o -",
         {},
         "/dev/null",
         2},
        {"several files need out-dir",
         {"convert", "good.cgm", "one.cgm", "-o", "out/x.png"},
         2,
         "several files need --out-dir",
         {},
         "/dev/null",
         2},
        {"stdin in a batch",
         {"convert", "-", "--out-dir", "out"},
         2,
         "standard input cannot go with --out-dir",
         {},
         "/dev/null",
         2},
        // `--report *.cgm`, the report's name left out: the first file is no report.
        {"report named like a CGM file",
         {"convert", "--out-dir", "out/png", "--report", "good.cgm", "one.cgm"},
         2,
         "lumora: good.cgm: is a CGM file's name; choose another report\ntry lumora --help\n",
         {},
         "/dev/null",
         2},
        {"report that is an input",
         {"convert", "good.cgm", "--out-dir", "out/png", "--report", "good.cgm"},
         2,
         "lumora: good.cgm: is a CGM file's name; choose another report\n",
         {},
         "/dev/null",
         2},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(LumoraCli, OptionForms) {
    const Case cases[] = {
        {"--opt=value", {"convert", "good.cgm", "--output=out/x.png", "--sheet=1", "--width=30"}, 0, "", {"x.png"}},
        {"-jN and --out-dir=", {"convert", "one.cgm", "--out-dir=out", "-j1", "--quiet"}, 0, "", {"one.png"}},
        {"-- ends the options", {"convert", "-o", "out/d.png", "--", "-dash.cgm"}, 0, "", {"d.png"}},
        {"options before the command's file",
         {"--quiet", "convert", "--format", "svg", "-o", "out/y", "one.cgm"},
         0,
         "",
         {"y"}},
    };
    for (const auto& c : cases) RunCase(c);

    Scratch dir;
    Outcome version = Lumora(dir, {"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("lumora ", 0), 0u);
    EXPECT_EQ(LineCount(version.Out), 1u);
    Outcome help = Lumora(dir, {"convert", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("exit status: 0 done, 1 a file failed"), std::string::npos);
    EXPECT_NE(help.Out.find("--out-dir DIR"), std::string::npos);
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

uint32_t Be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s.at(at + i));
    return v;
}

TEST(LumoraCli, SizeSheetAndColourOptions) {
    Scratch dir;
    MakeFixtures(dir);
    // The first sheet of each is 208 x 108 drawing units with its margin.
    const struct {
        std::vector<std::string> Args;
        uint32_t Width, Height;
        int ColourType;  // 2: RGB, 6: RGB with alpha
    } pngs[] = {
        {{"convert", "good.cgm", "--sheet", "0", "-o", "out/a.png", "-w", "200"}, 200, 104, 2},
        {{"convert", "good.cgm", "--sheet", "0", "-o", "out/a.png", "-h", "54"}, 104, 54, 2},
        // Both: fitted inside, aspect kept (the page is as asked).
        {{"convert", "good.cgm", "--sheet", "0", "-o", "out/a.png", "-w", "300", "-h", "300"}, 300, 300, 2},
        {{"convert", "good.cgm", "--sheet", "0", "-o", "out/a.png", "-w", "300", "-h", "300", "--stretch"},
         300,
         300,
         2},
        {{"convert", "one.cgm", "-o", "out/a.png", "-z", "0.25"}, 256, 133, 2},
        {{"convert", "one.cgm", "-o", "out/a.png", "--background", "rebeccapurple", "-w", "20"}, 20, 11, 2},
        {{"convert", "one.cgm", "-o", "out/a.png", "--background", "#ff000080", "-w", "20"}, 20, 11, 6},
        {{"convert", "one.cgm", "-o", "out/a.png", "--background", "transparent", "-w", "20"}, 20, 11, 6},
    };
    for (const auto& c : pngs) {
        SCOPED_TRACE(c.Args[c.Args.size() - 1]);
        Outcome r = Lumora(dir, c.Args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::string png = Slurp(dir.File("out/a.png"));
        EXPECT_EQ(Be32(png, 16), c.Width);
        EXPECT_EQ(Be32(png, 20), c.Height);
        EXPECT_EQ(png.at(25), c.ColourType);
    }
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/dpi.png", "--dpi", "300"}).Status, 0);
    std::string png = Slurp(dir.File("out/dpi.png"));
    EXPECT_EQ(png.substr(37, 4), "pHYs");  // right after IHDR
    EXPECT_EQ(Be32(png, 41), 11811u);      // 300 dpi in pixels per metre
    EXPECT_EQ(Be32(png, 45), 11811u);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/plain.png"}).Status, 0);
    EXPECT_EQ(Slurp(dir.File("out/plain.png")).find("pHYs"), std::string::npos);

    const Case cases[] = {
        {"sheet ranges and lists",
         {"convert", "many.cgm", "-o", "out/m.png", "--sheets", "1-2,5", "-w", "8"},
         0,
         "",
         {"m-1.png", "m-2.png", "m-5.png"}},
        {"to the last", {"convert", "many.cgm", "-o", "out/m.svg", "--sheets", "9-"}, 0, "", {"m-09.svg", "m-10.svg"}},
        {"one sheet of a list", {"convert", "many.cgm", "-o", "out/one.pdf", "--sheets", "3"}, 0, "", {"one.pdf"}},
        {"beyond the last",
         {"convert", "many.cgm", "-o", "out/m.png", "--sheets", "3-11"},
         1,
         "lumora: many.cgm: has 11 sheets (counted from 0); there is no sheet 11\n",
         {}},
        {"bad list",
         {"convert", "many.cgm", "-o", "out/m.png", "--sheets", "3-1"},
         2,
         "--sheets takes sheet numbers and ranges",
         {},
         "/dev/null",
         2},
        {"zoom with width",
         {"convert", "one.cgm", "-o", "out/a.png", "-z", "2", "-w", "30"},
         2,
         "--zoom cannot go with --width or --height",
         {},
         "/dev/null",
         2},
        {"stretch alone",
         {"convert", "one.cgm", "-o", "out/a.png", "--stretch", "-w", "30"},
         2,
         "--stretch needs both --width and --height",
         {},
         "/dev/null",
         2},
        {"bitmaps folders are made before the load",
         {"dump", "good.cgm", "--bitmaps", "out/a/b/c", "-o", "out/g.json"},
         0,
         "",
         {"g.json"}},
        {"bitmaps folder checked before the load",
         {"dump", "a.png", "--bitmaps", "out/f/x"},
         1,
         "lumora: out/f/x: Not a directory\n",
         {"f"}},
        {"structure --strict fails on damage", {"structure", "cut.cgm", "--strict"}, 1, "lumora: cut.cgm: damaged", {}},
    };
    WriteFile(dir.File("out/f"), Bytes{1});
    for (const auto& c : cases) {
        if (std::string(c.Name) == "bitmaps folder checked before the load") {
            SCOPED_TRACE(c.Name);
            Outcome r = Lumora(dir, c.Args);
            EXPECT_EQ(r.Status, c.Status);
            EXPECT_EQ(r.Err, c.Err);
        } else if (std::string(c.Name) == "bitmaps folders are made before the load") {
            SCOPED_TRACE(c.Name);
            Outcome r = Lumora(dir, c.Args);
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_TRUE(S_ISDIR(ModeOf(dir.File("out/a/b/c"))));
        } else {
            RunCase(c);
        }
    }
}

}  // namespace
}  // namespace clitest
