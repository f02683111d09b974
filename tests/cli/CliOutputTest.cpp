// Where lumora's outputs go, by what the output name is: a file replaced
// whole (its mode kept, refused when the user may not write it), a symbolic
// link followed, a device or pipe written in place; and what a write error
// leaves: one line, exit 1, the old file untouched, no temporary.

#include "CliSupport.h"

#include <sys/sysmacros.h>
#include <unistd.h>

namespace clitest {
namespace {

void MakeFixtures(const Scratch& dir) {
    WriteFile(dir.File("one.cgm"), Metafile(1));
    WriteFile(dir.File("many.cgm"), Metafile(11));
    mkdir(dir.File("out").c_str(), 0777);
}

void WriteText(const std::string& path, const std::string& text, mode_t mode) {
    WriteFile(path, Bytes(text.begin(), text.end()));
    chmod(path.c_str(), mode);
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

TEST(LumoraOutputs, AFifoIsWrittenInPlaceForItsReader) {
    Scratch dir;
    MakeFixtures(dir);
    ASSERT_EQ(mkfifo(dir.File("out/pipe").c_str(), 0600), 0);
    for (const char* format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        Outcome r = Shell(dir, std::string("cat out/pipe > got & reader=$!; \"$LUMORA\" convert many.cgm -o out/pipe "
                                           "--format ") +
                                   format + (std::string(format) == "png" ? " --sheet 3" : "") +
                                   "; rc=$?; wait $reader; exit $rc");
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_TRUE(StartsWith(Slurp(dir.File("got")), std::string(format) == "png" ? "\x89PNG" : "%PDF-"));
        EXPECT_TRUE(S_ISFIFO(ModeOf(dir.File("out/pipe"))));
    }
    // A link to the process's own standard output (what /dev/stdout is), a
    // pipe here: written in place.
    ASSERT_EQ(symlink("/proc/self/fd/1", dir.File("stdout").c_str()), 0);
    Outcome linked = Shell(dir,
                           "{ \"$LUMORA\" convert one.cgm -o stdout --format png; echo $? >rc; } | cat >got; "
                           "exit $(cat rc)");
    EXPECT_EQ(linked.Status, 0) << linked.Err;
    EXPECT_TRUE(StartsWith(Slurp(dir.File("got")), "\x89PNG"));
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("stdout"))));
    // Several PNG sheets cannot share one stream.
    Outcome several = Lumora(dir, {"convert", "many.cgm", "-o", "out/pipe", "--format", "svg"});
    EXPECT_EQ(several.Status, 1);
    EXPECT_EQ(several.Err, "lumora: many.cgm: has 11 sheets; out/pipe takes one: give --sheet N, or write PDF\n");
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"pipe"}));
}

TEST(LumoraOutputs, ACharacterDeviceStaysADevice) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may make a device node";
    Scratch dir;
    MakeFixtures(dir);
    // The null device (1, 3), made in the scratch folder.
    ASSERT_EQ(mknod(dir.File("out/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const std::vector<std::vector<std::string>> runs = {{"convert", "one.cgm", "-o", "out/null", "--format", "png"},
                                                        {"convert", "many.cgm", "-o", "out/null", "--format", "pdf"},
                                                        {"dump", "many.cgm", "-o", "out/null"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Outcome r = Lumora(dir, args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(S_ISCHR(ModeOf(dir.File("out/null"))));
    }
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"null"}));
}

TEST(LumoraOutputs, ASymbolicLinkIsFollowedAndKept) {
    Scratch dir;
    MakeFixtures(dir);
    WriteText(dir.File("out/real.png"), "old", 0640);
    ASSERT_EQ(symlink("real.png", dir.File("out/link.png").c_str()), 0);
    ASSERT_EQ(symlink("made.svg", dir.File("out/dangling.svg").c_str()), 0);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/link.png"}).Status, 0);
    ASSERT_EQ(Lumora(dir, {"convert", "one.cgm", "-o", "out/dangling.svg"}).Status, 0);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("out/link.png"))));
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("out/dangling.svg"))));
    EXPECT_TRUE(StartsWith(Slurp(dir.File("out/real.png")), "\x89PNG"));
    EXPECT_EQ(ModeOf(dir.File("out/real.png")) & 07777, 0640u);  // the replaced file's mode is kept
    EXPECT_TRUE(StartsWith(Slurp(dir.File("out/made.svg")), "<?xml"));
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"dangling.svg", "link.png", "made.svg", "real.png"}));
}

TEST(LumoraOutputs, AFileTheUserMayNotWriteIsRefused) {
    Scratch dir;
    MakeFixtures(dir);
    WriteText(dir.File("out/ro.png"), "old", 0444);
    // Root writes anything: the run drops to an ordinary user where it can.
    std::string as;
    if (geteuid() == 0) {
        if (Shell(dir, "command -v setpriv >where").Status != 0) GTEST_SKIP() << "root, and no setpriv";
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        chmod(dir.Path.c_str(), 0777);
        chmod(dir.File("out").c_str(), 0777);
        // A build in a folder that user cannot enter (a checkout under a
        // private temporary folder) cannot be run as that user at all.
        if (Shell(dir, as + "\"$LUMORA\" --version >version").Status != 0)
            GTEST_SKIP() << "the build cannot be run as an ordinary user from where it lies";
    }
    Outcome r = Shell(dir, as + "\"$LUMORA\" convert one.cgm -o out/ro.png");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lumora: out/ro.png: Permission denied\n");
    EXPECT_EQ(Slurp(dir.File("out/ro.png")), "old");
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({"ro.png"}));
}

TEST(LumoraOutputs, ALongLegalNameIsWritten) {
    Scratch dir;
    MakeFixtures(dir);
    std::string name = "out/" + std::string(251, 'n') + ".png";  // 255 bytes: the longest name
    Outcome r = Lumora(dir, {"convert", "one.cgm", "-o", name});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({name.substr(4)}));
}

// A full disk, as a file size limit with SIGXFSZ ignored: every write past
// it fails with EFBIG.
TEST(LumoraOutputs, AWriteErrorFailsAndLeavesTheOldFile) {
    struct Case {
        std::vector<std::string> Args;
        const char* Output;
    } cases[] = {
        {{"convert", "many.cgm", "-o", "out/old.pdf"}, "out/old.pdf"},
        {{"convert", "one.cgm", "-o", "out/old.png"}, "out/old.png"},
        {{"convert", "one.cgm", "-o", "out/old.svg"}, "out/old.svg"},
        {{"dump", "many.cgm", "-o", "out/old.json"}, "out/old.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        Scratch dir;
        MakeFixtures(dir);
        WriteText(dir.File(c.Output), "old", 0644);
        Outcome r = Lumora(dir, c.Args, "/dev/null", std::string(), "ulimit -f 1; trap '' XFSZ");
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "lumora: " + std::string(c.Output) + ": File too large\n");
        EXPECT_EQ(Slurp(dir.File(c.Output)), "old");
        EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>({std::string(c.Output).substr(4)}));
    }
    // Numbered sheets: none is left when one fails.
    Scratch dir;
    MakeFixtures(dir);
    Outcome r = Lumora(dir, {"convert", "many.cgm", "-o", "out/m.png"}, "/dev/null", std::string(),
                       "ulimit -f 1; trap '' XFSZ");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(LineCount(r.Err), 1u) << r.Err;
    EXPECT_NE(r.Err.find(": File too large\n"), std::string::npos) << r.Err;
    EXPECT_EQ(dir.FilesUnder("out"), std::vector<std::string>());
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// A file whose JSON dump is far larger than a pipe holds.
void MakeLargeFixture(const Scratch& dir) { WriteFile(dir.File("large.cgm"), Metafile(3000)); }

// A metafile's own text is Latin-1 more often than not: a byte that is no
// UTF-8 is its Latin-1 character in info as in dump.
TEST(LumoraText, InfoWritesAMetafilesTextAsDumpDoes) {
    Scratch dir;
    cgmtest::CgmWriter w;
    w.BeginMetafile("n\xe9");
    w.MetafileVersion(1);
    w.Element(1, 2, w.Make().String("d\xe9sc"));  // METAFILE DESCRIPTION
    w.BeginPicture("p");
    w.BeginPictureBody();
    w.Polyline({{0, 0}, {10, 10}});
    w.EndPicture();
    w.EndMetafile();
    WriteFile(dir.File("latin.cgm"), w.Data());
    Outcome info = Lumora(dir, {"info", "latin.cgm"});
    ASSERT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find("\"description\":\"d\\u00e9sc\""), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("\"name\":\"n\\u00e9\""), std::string::npos) << info.Out;
    Outcome dump = Lumora(dir, {"dump", "latin.cgm"});
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_NE(dump.Out.find("\"d\\u00e9sc\""), std::string::npos) << dump.Out.substr(0, 400);
    EXPECT_EQ(info.Out.find("\\udc"), std::string::npos) << info.Out;
}

TEST(LumoraSignals, ABrokenPipeIsAnErrorNotADeath) {
    Scratch dir;
    MakeLargeFixture(dir);
    // With SIGPIPE ignored by the shell (trap '' PIPE) and without.
    for (const char* trap : {"trap '' PIPE; ", ""}) {
        for (const char* args : {"dump large.cgm", "convert large.cgm -o - --format pdf"}) {
            SCOPED_TRACE(std::string(trap) + args);
            Outcome r = Shell(dir, std::string(trap) + "{ \"$LUMORA\" " + args +
                                       "; echo $? >rc; } | head -c 10 >got; exit $(cat rc)");
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, "lumora: standard output: Broken pipe\n");
        }
    }
}

TEST(LumoraSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    Scratch dir;
    MakeLargeFixture(dir);
    // The drawing comes through a pipe held open until the signal is sent:
    // lumora is reading it (its copy is in .tmp) and cannot be done before.
    // The bound is a generous wait for that copy, not a speed goal.
    const std::string feed =
        "exec 3>in; cat large.cgm >&3; "
        "for i in $(seq 600); do [ -n \"$(ls -A .tmp)\" ] && break; sleep 0.1; done; ";
    // nohup's way: SIGHUP ignored before lumora starts; the run completes.
    Outcome ignored = Shell(dir, "mkfifo in; trap '' HUP; \"$LUMORA\" convert - -o out.pdf <in & p=$!; " + feed +
                                     "kill -HUP $p; exec 3>&-; wait $p");
    EXPECT_EQ(ignored.Status, 0) << ignored.Err;
    EXPECT_EQ(Slurp(dir.File("out.pdf")).compare(0, 5, "%PDF-"), 0);
    // Caught otherwise: the run ends by the signal, leaving no output and no
    // temporary.
    Outcome caught = Shell(dir, "rm -f in; mkfifo in; \"$LUMORA\" convert - -o cut.pdf <in & p=$!; " + feed +
                                    "kill -HUP $p; wait $p; rc=$?; exec 3>&-; exit $rc");
    EXPECT_EQ(caught.Status, 128 + SIGHUP);
    for (const auto& f : dir.FilesUnder("")) EXPECT_TRUE(f[0] != '.' || f.rfind(".tmp", 0) == 0) << f;
    EXPECT_EQ(dir.FilesUnder(".tmp"), std::vector<std::string>());
    EXPECT_EQ(ModeOf(dir.File("cut.pdf")), 0u);
}

// A file of more sheets than the process may open descriptors: the outputs
// are drawn and closed a bounded number at a time, in one conversion and in
// a batch's worker alike.
TEST(LumoraOutputs, MoreSheetsThanOpenDescriptors) {
    Scratch dir;
    std::string text = "BEGMF 'many';";
    for (int i = 0; i < 1100; ++i)
        text += " BEGPIC 'p'; BEGPICBODY; LINE (0,0) (" + std::to_string(i + 1) + ",9); ENDPIC;";
    text += " ENDMF;\n";
    WriteFile(dir.File("p.cgm"), Bytes(text.begin(), text.end()));
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        const char* First;  // the first sheet's file
    } rows[] = {
        {"png", {"convert", "p.cgm", "-o", "png/p.png", "--width", "32"}, "png/p-0000.png"},
        {"svg", {"convert", "p.cgm", "-o", "svg/p.svg"}, "svg/p-0000.svg"},
        {"batch", {"convert", "p.cgm", "--out-dir", "batch", "--width", "32", "--quiet"}, "batch/p-0000.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string folder = std::string(row.First).substr(0, std::string(row.First).find('/'));
        mkdir(dir.File(folder).c_str(), 0777);
        Outcome r = Lumora(dir, row.Args, "/dev/null", std::string(), "ulimit -n 1024");
        EXPECT_EQ(r.Status, 0) << r.Err.substr(0, 400);
        EXPECT_EQ(dir.FilesUnder(folder).size(), 1100u);
        EXPECT_EQ(ModeOf(dir.File(row.First)) & S_IFMT, static_cast<mode_t>(S_IFREG));
    }
    EXPECT_EQ(dir.FilesUnder(".tmp"), std::vector<std::string>());
}

}  // namespace
}  // namespace clitest
