// lumora as a script runs it over an archive: each row a command line (in a
// shell, for redirections and limits), its exit status, a line its standard
// error must hold, and the files it must leave. The rows of signals,
// descriptor limits and memory are tests of their own (CliSignalTest.cpp,
// CliOutputTest.cpp, CliBatchRunTest.cpp): they need more than a row.

#include "CliSupport.h"

namespace clitest {
namespace {

TEST(LumoraScripts, CommandLinesAScriptRelieson) {
    const std::string cut = "cut.cgm";
    const struct {
        const char* Name;
        std::string Script;
        int Status;
        const char* Err;                   // a part of standard error ("" for any)
        std::vector<std::string> Files;    // files that must exist afterwards
        std::vector<std::string> Missing;  // files that must not
    } rows[] = {
        {"--report naming an input",
         "\"$LUMORA\" convert --out-dir png --report a.cgm b.cgm",
         2,
         "lumora: a.cgm: is a CGM file's name; choose another report",
         {"a.cgm"},
         {"png/a.png"}},
        {"standard error closed", "\"$LUMORA\" convert cut.cgm -o c1.png 2>&-", 0, "", {"c1.png"}, {}},
        {"structure warns of damage",
         "\"$LUMORA\" structure cut.cgm >s.txt",
         0,
         "lumora: cut.cgm: warning: damaged, 1 problem: the data ends before END METAFILE",
         {"s.txt"},
         {}},
        {"zero bytes are no CGM file",
         "head -c 1024 /dev/zero >z.cgm; \"$LUMORA\" load z.cgm",
         1,
         "lumora: z.cgm: not a CGM file",
         {},
         {}},
        {"the same name in two folders",
         "\"$LUMORA\" convert d1 d2 --recursive --out-dir o --quiet",
         0,
         "",
         {"o/d1/s/x.png", "o/d2/s/x.png", "o/d1/y.png"},
         {"o/s/x.cgm.png"}},
        {"one folder: its tree as it is",
         "\"$LUMORA\" convert d1 --recursive --out-dir o --quiet",
         0,
         "",
         {"o/s/x.png", "o/y.png"},
         {}},
        {"the last shard is N/N", "\"$LUMORA\" convert a.cgm b.cgm --out-dir o --shard 4/4 --quiet", 0, "", {}, {}},
        {"shard 0 is no shard",
         "\"$LUMORA\" convert a.cgm --out-dir o --shard 0/4",
         2,
         "K from 1 to N, not '0/4'",
         {},
         {}},
        {"/dev/stdout over a longer file is truncated",
         "printf '%08000d' 0 >big.svg; \"$LUMORA\" convert a.cgm -o /dev/stdout --format svg >big.svg && "
         "[ $(wc -c <big.svg) -lt 8000 ] && tail -c 7 big.svg | grep -q '</svg>'",
         0,
         "",
         {"big.svg"},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Scratch dir;
        WriteFile(dir.File("a.cgm"), Metafile(1));
        WriteFile(dir.File("b.cgm"), Metafile(1));
        WriteFile(dir.File(cut), Metafile(1, true, false));
        for (const char* d : {"d1", "d1/s", "d2", "d2/s"}) mkdir(dir.File(d).c_str(), 0777);
        for (const char* f : {"d1/s/x.cgm", "d2/s/x.cgm", "d1/y.cgm"}) WriteFile(dir.File(f), Metafile(1));
        Outcome r = Shell(dir, row.Script);
        EXPECT_EQ(r.Status, row.Status) << r.Err;
        EXPECT_NE(r.Err.find(row.Err), std::string::npos) << r.Err;
        for (const auto& f : row.Files) EXPECT_NE(ModeOf(dir.File(f)), 0u) << f;
        for (const auto& f : row.Missing) EXPECT_EQ(ModeOf(dir.File(f)), 0u) << f;
        EXPECT_EQ(dir.FilesUnder(".tmp"), std::vector<std::string>());
    }
}

}  // namespace
}  // namespace clitest
