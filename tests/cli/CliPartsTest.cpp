// The pieces of lumora on their own: strict numbers, the forms of options,
// the damage signs of a file's end, streams copied with a bound, numbered
// output names.

#include "CliSupport.h"
#include "cli/CommandLine.h"
#include "convert/Convert.h"
#include "hosting/Damage.h"
#include "convert/Colours.h"
#include "hosting/InputFile.h"
#include "util/Quoting.h"
#include "output/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

namespace clitest {
namespace {

TEST(LumoraParts, NumbersAreStrict) {
    struct {
        const char* Text;
        bool Ok;
        double Value;
    } reals[] = {
        {"1", true, 1},    {"0.5", true, 0.5}, {".5", true, 0.5}, {"5.", true, 5},      {"-2e3", true, -2000},
        {"+3", true, 3},   {"", false, 0},     {"abc", false, 0}, {"1.5x", false, 0},   {"nan", false, 0},
        {"inf", false, 0}, {"0x10", false, 0}, {" 1", false, 0},  {"1 ", false, 0},     {"1e999", false, 0},
        {"1e", false, 0},  {".", false, 0},    {"--1", false, 0}, {"1e-999", false, 0},
    };
    for (const auto& r : reals) {
        SCOPED_TRACE(r.Text);
        double v = -1;
        EXPECT_EQ(lumora::ParseReal(r.Text, -1e30, 1e30, v), r.Ok);
        if (r.Ok) {
            EXPECT_DOUBLE_EQ(v, r.Value);
        }
    }
    double v;
    EXPECT_FALSE(lumora::ParseReal("5", 6, 10, v));  // below the bound

    struct {
        const char* Text;
        bool Ok;
    } counts[] = {{"0", true},
                  {"16777215", true},
                  {"16777216", false},
                  {"-1", false},
                  {"+1", false},
                  {"1.0", false},
                  {"", false},
                  {"99999999999999999999", false},
                  {"18446744073709551616", false}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.Text);
        unsigned long long n;
        EXPECT_EQ(lumora::ParseCount(c.Text, 16777215, n), c.Ok);
    }
}

TEST(LumoraParts, OptionForms) {
    struct {
        std::vector<std::string> Args;
        lumora::ParseOutcome Outcome;
        const char* Error;
    } cases[] = {
        {{"dump", "a.cgm", "--arc-fit=0.5"}, lumora::ParseOutcome::Run, ""},
        {{"dump", "a.cgm", "-o", "-x.json"}, lumora::ParseOutcome::Run, ""},  // a value may start with "-"
        {{"dump", "a.cgm", "--arc-fit", "-0.5"},
         lumora::ParseOutcome::Usage,
         "--arc-fit takes a positive number, not '-0.5'"},
        {{"dump", "--", "--trace"}, lumora::ParseOutcome::Run, ""},  // a file named --trace
        {{"dump", "-"}, lumora::ParseOutcome::Run, ""},
        {{"convert", "a", "b", "--out-dir", "o", "-j4"}, lumora::ParseOutcome::Run, ""},
        {{"load", "a", "--help"}, lumora::ParseOutcome::Help, ""},
        {{"-h"}, lumora::ParseOutcome::Usage, "--height needs a value"},  // -h is the height, not help
        {{"convert", "a", "-h", "300", "-w300", "-z", "2"}, lumora::ParseOutcome::Run, ""},
        {{"--version"}, lumora::ParseOutcome::Version, ""},
        {{"dump", "a", "--strict=1"}, lumora::ParseOutcome::Usage, "--strict takes no value"},
        {{"dump", "a", "--bitmap", "x"},
         lumora::ParseOutcome::Usage,
         "unknown option --bitmap (did you mean --bitmaps?)"},
        {{"dump", "a", "--zzzzzz"}, lumora::ParseOutcome::Usage, "unknown option --zzzzzz"},
        {{"lod", "a"}, lumora::ParseOutcome::Usage, "unknown command lod (did you mean load?)"},
        {{"load"}, lumora::ParseOutcome::Usage, "load needs a FILE"},
        {{"load", "a", "--sheet", "1"}, lumora::ParseOutcome::Usage, "--sheet does not apply to load"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "" : c.Args[0] + " " + (c.Args.size() > 1 ? c.Args[1] : ""));
        lumora::Options options;
        std::string error;
        EXPECT_EQ(lumora::ParseCommandLine(c.Args, options, error), c.Outcome);
        EXPECT_EQ(error, c.Error);
    }
    lumora::Options options;
    std::string error;
    ASSERT_EQ(lumora::ParseCommandLine({"dump", "--", "-x.cgm", "-o", "y"}, options, error),
              lumora::ParseOutcome::Usage);
    options = lumora::Options();
    ASSERT_EQ(lumora::ParseCommandLine({"dump", "--arc-fit=2", "--", "-x.cgm"}, options, error),
              lumora::ParseOutcome::Run);
    EXPECT_EQ(options.Files, std::vector<std::string>({"-x.cgm"}));
    EXPECT_EQ(options.Get("--arc-fit"), "2");
}

TEST(LumoraParts, ElementNamesOfTheStandard) {
    EXPECT_TRUE(lumora::DamageReport::IsCgmElement(0, 0));  // no-op
    EXPECT_TRUE(lumora::DamageReport::IsCgmElement(0, 4));  // BEGIN PICTURE BODY
    EXPECT_FALSE(lumora::DamageReport::IsCgmElement(0, 11));
    EXPECT_TRUE(lumora::DamageReport::IsCgmElement(4, 29));  // TILE
    EXPECT_FALSE(lumora::DamageReport::IsCgmElement(4, 30));
    EXPECT_FALSE(lumora::DamageReport::IsCgmElement(5, 0));
    EXPECT_TRUE(lumora::DamageReport::IsCgmElement(9, 1));
    EXPECT_FALSE(lumora::DamageReport::IsCgmElement(10, 1));
    EXPECT_FALSE(lumora::DamageReport::IsCgmElement(15, 127));
}

// The problems lumora's load finds in `data`, as its warning words them; ""
// for a sound file.
std::string EndOf(const Bytes& data) {
    Scratch dir;
    WriteFile(dir.File("f"), data);
    Outcome load = Lumora(dir, {"load", "f"});
    EXPECT_EQ(load.Status, 0) << load.Err;
    size_t from = load.Err.find("problem: ");
    size_t skip = 9;
    if (from == std::string::npos) {
        from = load.Err.find("problems: ");
        skip = 10;
    }
    if (from == std::string::npos) return "";
    size_t to = load.Err.find("; use --trace", from);
    return load.Err.substr(from + skip, to == std::string::npos ? std::string::npos : to - from - skip);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes in, the damage lumora's load words (or none): both encodings, each
// way the data can end or a picture can be left open.
TEST(LumoraParts, DamageOfBothEncodings) {
    // A long element in partitions, with an odd length (padded).
    cgmtest::CgmWriter w;
    w.BeginMetafile("long").BeginPicture("p").BeginPictureBody();
    w.LongElement(7, 2, Bytes(40001, 0x05), {30000, 10001});
    w.EndPicture().EndMetafile();
    const Bytes whole = w.Data();
    auto cutBy = [&](size_t n) { return Bytes(whole.begin(), whole.end() - static_cast<long>(n)); };
    auto binary = [](void (*body)(cgmtest::CgmWriter&)) {
        cgmtest::CgmWriter b;
        b.BeginMetafile("m");
        body(b);
        return b.Data();
    };
    Bytes padded = whole;
    padded.resize(whole.size() + 4096 - whole.size() % 4096, 0);
    const std::string sound = "BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (1,1); ENDPIC; ENDMF;";

    const struct {
        const char* Name;
        Bytes Data;
        const char* Damage;
    } cases[] = {
        // Binary.
        {"sound", whole, ""},
        {"sound, gzip", Gzip(whole), ""},
        {"one pad byte after END METAFILE", Cat(whole, Bytes{0}), ""},
        {"block padding after END METAFILE", padded, ""},
        {"cut inside a long element", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
         "the data ends inside an element"},
        {"cut inside the END METAFILE header", cutBy(1), "the data ends inside an element"},
        {"END METAFILE missing", cutBy(2), "the data ends before END METAFILE"},
        {"BEGIN PICTURE cut inside its name", Cat(binary([](cgmtest::CgmWriter&) {}), Bytes{0x00, 0x6A, 9, 'a', 'b'}),
         "the data ends inside an element"},
        {"BEGIN PICTURE inside a picture body", binary([](cgmtest::CgmWriter& b) {
             b.BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {1, 1}});
             b.BeginPicture("q").BeginPictureBody().EndPicture().EndMetafile();
         }),
         "1 picture without END PICTURE"},
        {"BEGIN PICTURE twice before its body", binary([](cgmtest::CgmWriter& b) {
             b.BeginPicture("p").BeginPicture("q").BeginPictureBody().EndPicture().EndMetafile();
         }),
         "1 picture without END PICTURE"},
        {"END METAFILE inside a picture body", binary([](cgmtest::CgmWriter& b) {
             b.BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {1, 1}}).EndMetafile();
         }),
         "END METAFILE inside a picture body"},
        {"no picture", binary([](cgmtest::CgmWriter& b) { b.EndMetafile(); }), ""},
        {"pictures left open", Metafile(3, false, true),
         "2 pictures without END PICTURE, END METAFILE inside a picture body"},
        // Clear text: strings and comments may hold anything, ";" and keywords too.
        {"text: sound", Text(sound), ""},
        {"text: keywords in strings and comments",
         Text("BEGMF 'a;ENDMF'; BEGPIC \"x\"\"ENDPIC\"; BEGPICBODY; %ENDMF;% ENDPIC; ENDMF;\n"), ""},
        {"text: no final ';'", Text("BEG_MF 'a'; begpic 'p'; begpicbody; end$pic; end_mf \n"), ""},
        {"text: no final ';' nor blank", Text("BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; ENDPIC; ENDMF"), ""},
        {"text: comment after ENDMF", Text(sound + "\n% written by hand %\n"), ""},
        {"text: open comment after ENDMF", Text(sound + " % no end"), ""},
        {"text: Ctrl-Z after ENDMF", Text(sound + "\x1a"), ""},
        {"text: stray ';' after ENDMF", Text(sound + ";\n"), ""},
        {"text: no picture", Text("BEGMF 'a'; ENDMF;"), ""},
        {"text: ENDMF missing", Text("BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (1,1);"),
         "the data ends before END METAFILE"},
        {"text: cut inside ENDMF", Text("BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; ENDPIC; END"),
         "the data ends before END METAFILE"},
        {"text: cut inside a statement", Text("BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; LINE (0,0)"),
         "the data ends inside an element"},
        {"text: string left open in BEGPIC", Text("BEGMF 'a'; BEGPIC 'p; BEGPICBODY; ENDPIC; ENDMF;"),
         "the data ends inside an element"},
        {"text: comment left open between statements", Text("BEGMF 'a'; % an open comment ENDMF;"),
         "the data ends before END METAFILE"},
        {"text: BEGPIC inside a picture body",
         Text("BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; BEGPIC 'q'; BEGPICBODY; ENDPIC; ENDMF;"),
         "1 picture without END PICTURE"},
        {"text: BEGPIC twice before its body", Text("BEGMF 'a'; BEGPIC 'p'; BEGPIC 'q'; BEGPICBODY; ENDPIC; ENDMF;"),
         "1 picture without END PICTURE"},
        {"text: ENDMF inside a picture body", Text("BEGMF 'a'; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (1,1); ENDMF;"),
         "END METAFILE inside a picture body"},
        {"text: sound, gzip", Gzip(Text(sound)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EndOf(c.Data), c.Damage);
    }

    // A gzip stream that ends early is the one reason given.
    Bytes gz = Gzip(whole);
    gz.resize(gz.size() - 12);
    EXPECT_EQ(EndOf(gz).find("the gzip stream is cut short"), 0u);
    Bytes corrupt = Gzip(whole);
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 20; ++i) corrupt[i] ^= 0x5A;
    EXPECT_NE(EndOf(corrupt).find("gzip stream"), std::string::npos);

    // Zero bytes only are no drawing at all, plain or in gzip.
    for (const Bytes& zeros : {Bytes(1024, 0), Gzip(Bytes(1024, 0))}) {
        Scratch dir;
        WriteFile(dir.File("z.cgm"), zeros);
        Outcome load = Lumora(dir, {"load", "z.cgm"});
        EXPECT_EQ(load.Status, 1);
        EXPECT_NE(load.Err.find("z.cgm: "), std::string::npos) << load.Err;
        EXPECT_TRUE(load.Err.find("z.cgm: not a CGM file") != std::string::npos ||
                    load.Err.find("z.cgm: gzip data that is not CGM") != std::string::npos)
            << load.Err;
    }
}

TEST(LumoraParts, TraceLinesOfDamage) {
    lumora::DamageReport report;
    report.OnTrace("modules", "CGM parser", "Unhandled element in pic body: class 0, id 4\n");   // known
    report.OnTrace("modules", "CGM parser", "Unhandled element in pic body: class 12, id 3\n");  // unknown
    report.OnTrace("modules", "CGM parser", "Unhandled element in metafile descriptor: class 1, id 99\n");
    report.OnTrace("modules", "CGM parser", "Damage: the data ends inside an element\n");
    report.OnTrace("modules", "CGM parser", "Damage: a picture without END PICTURE\n");
    report.OnTrace("FileReader", "x.gz", "compressed data inflates beyond 64 times its size; the rest is ignored\n");
    EXPECT_EQ(report.Count(), 4u);
    EXPECT_EQ(report.Describe(),
              "the gzip data inflates beyond its bound, the rest is ignored, 1 picture without END PICTURE, "
              "2 unknown elements skipped");
}

TEST(LumoraParts, StreamsAreCopiedOnceWithABound) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "BEGMF 'x'; ENDMF;", 17), 17);
    close(fds[1]);
    std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
    std::string copy;
    {
        lumora::InputFile input;
        ASSERT_TRUE(input.Open(name)) << input.Reason();
        EXPECT_FALSE(input.IsPlainFile());
        EXPECT_EQ(input.Size(), 17u);
        EXPECT_EQ(input.NotCgmReason(), "");
        copy = input.LocalPath();
        EXPECT_EQ(Slurp(copy), "BEGMF 'x'; ENDMF;");
        struct stat st {};
        ASSERT_EQ(stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);  // private
    }
    EXPECT_NE(access(copy.c_str(), F_OK), 0);  // removed
    close(fds[0]);

    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "0123456789", 10), 10);
    close(fds[1]);
    lumora::InputFile bounded;
    EXPECT_FALSE(bounded.Open("/proc/self/fd/" + std::to_string(fds[0]), 9));
    EXPECT_NE(bounded.Reason().find("give it as a file"), std::string::npos);
    close(fds[0]);
}

TEST(LumoraParts, NumberedNames) {
    EXPECT_EQ(lumora::NumberedPath("out.png", 3, 1), "out-3.png");
    EXPECT_EQ(lumora::NumberedPath("out.png", 3, 3), "out-003.png");
    EXPECT_EQ(lumora::NumberedPath("a.b/out", 12, 2), "a.b/out-12");
    EXPECT_EQ(lumora::NumberedPath("dir/.hidden", 1, 2), "dir/.hidden-01");
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

TEST(LumoraParts, NamesAreQuotedWhenTheyWouldBreakALine) {
    const struct {
        const char* Name;
        const char* Shown;
    } cases[] = {
        {"plain.cgm", "plain.cgm"},
        {"with space and 'quote'.cgm", "with space and 'quote'.cgm"},
        {"caf\xc3\xa9.cgm", "caf\xc3\xa9.cgm"},
        {"a\nb.cgm", "'a'$'\\n''b.cgm'"},
        {"bad\xff.cgm", "'bad'$'\\377''.cgm'"},
        {"it's\t.cgm", "'it'\\''s'$'\\t''.cgm'"},
        {"\xc0\xaf", "$'\\300\\257'"},  // an overlong form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        EXPECT_EQ(lumora::QuoteName(c.Name), c.Shown);
    }
    Scratch dir;
    Outcome r = Lumora(dir, {"dump", "no\nsuch.cgm"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lumora: 'no'$'\\n''such.cgm': No such file or directory (Error loading drawing file.)\n");
}

TEST(LumoraParts, TemporariesOfADeadWorkerAreFoundByItsProcessId) {
    Scratch dir;
    const std::string prefix = lumora::TempNamePrefix(4242);
    for (const std::string& name :
         {prefix + "abcdef", prefix + "abc", std::string(".lm42421-abcdef"), std::string("x.png")})
        WriteFile(dir.File(name), Bytes{1});
    lumora::RemoveTempNamesOf(4242, dir.Path + "/");
    EXPECT_EQ(dir.FilesUnder(""), std::vector<std::string>({prefix + "abc", ".lm42421-abcdef", "x.png"}));
}

TEST(LumoraParts, Colours) {
    const struct {
        const char* Text;
        bool Ok;
        float R, G, B, A;
    } cases[] = {
        {"rebeccapurple", true, 0x66 / 255.f, 0x33 / 255.f, 0x99 / 255.f, 1},
        {"AliceBlue", true, 0xf0 / 255.f, 0xf8 / 255.f, 1, 1},
        {"yellowgreen", true, 0x9a / 255.f, 0xcd / 255.f, 0x32 / 255.f, 1},
        {"#f00", true, 1, 0, 0, 1},
        {"#00ff0080", true, 0, 1, 0, 0x80 / 255.f},
        {"transparent", true, 0, 0, 0, 0},
        {"none", true, 0, 0, 0, 0},
        {"#12345", false, 0, 0, 0, 0},
        {"#gg0000", false, 0, 0, 0, 0},
        {"reddish", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        dg::Color colour;
        ASSERT_EQ(lumora::ParseColour(c.Text, colour), c.Ok);
        if (!c.Ok) continue;
        EXPECT_FLOAT_EQ(colour.Red, c.R);
        EXPECT_FLOAT_EQ(colour.Green, c.G);
        EXPECT_FLOAT_EQ(colour.Blue, c.B);
        EXPECT_FLOAT_EQ(colour.Alpha, c.A);
    }
}

TEST(LumoraParts, HelpComesFromTheOptionTable) {
    size_t count = 0;
    const lumora::OptionSpec* table = lumora::OptionTable(count);
    ASSERT_GT(count, 0u);
    const std::string& help = lumora::Usage();
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].Name);
        EXPECT_NE(help.find(table[i].Name), std::string::npos);
        if (table[i].Other) {
            EXPECT_NE(help.find(table[i].Other), std::string::npos);
        }
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace clitest
