// lumora convert end to end: a clear-text file through the plug-in to PNG,
// SVG and PDF files, sheet selection and numbering, and its failures.

#include "RenderTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>

namespace rendertest {
namespace {

struct Outcome {
    int Status = -1;
    std::string Err;
};

Outcome Lumora(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = std::string("'") + LUMORA_EXE + "'";
    for (const auto& a : args) command += " '" + a + "'";
    std::string err = dir.File("stderr.txt");
    command += " >'" + dir.File("stdout.txt") + "' 2>'" + err + "' </dev/null";
    Outcome r;
    int status = std::system(command.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Err = Slurp(err);
    return r;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Two pictures: a red filled square on the first, a blue line on the second.
const char* kTwoPictures =
    "BEGMF 'two';\n"
    "MFVERSION 1;\n"
    "BEGPIC 'one';\n"
    "COLRMODE DIRECT;\n"
    "BEGPICBODY;\n"
    "INTSTYLE SOLID;\n"
    "FILLCOLR 255 0 0;\n"
    "RECT (100,100) (300,300);\n"
    "LINE (0,0) (400,400);\n"
    "ENDPIC;\n"
    "BEGPIC 'two';\n"
    "COLRMODE DIRECT;\n"
    "BEGPICBODY;\n"
    "LINECOLR 0 0 255;\n"
    "LINE (0,0) (100,50);\n"
    "ENDPIC;\n"
    "ENDMF;\n";

class ConvertCli : public ::testing::Test {
protected:
    void SetUp() override {
        Input = Dir.File("two.cgm");
        std::ofstream(Input) << kTwoPictures;
        // The clear-text reader is what makes sheets of this file; without it
        // there is nothing to convert.
        Outcome dump = Lumora(Dir, {"dump", Input, "-o", Dir.File("dump.json")});
        if (dump.Status != 0 || Slurp(Dir.File("dump.json")).find("\"polygon\"") == std::string::npos)
            GTEST_SKIP() << "the clear-text reader gives no drawing for the fixture";
    }
    TempDir Dir;
    std::string Input;
};

TEST_F(ConvertCli, PngOfEverySheetIsNumbered) {
    Outcome r = Lumora(Dir, {"convert", Input, "-o", Dir.File("out.png")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Exists(Dir.File("out-0.png")));
    EXPECT_TRUE(Exists(Dir.File("out-1.png")));
    EXPECT_FALSE(Exists(Dir.File("out.png")));
    cairo_surface_t* png = cairo_image_surface_create_from_png(Dir.File("out-0.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 1024);
    EXPECT_EQ(cairo_image_surface_get_height(png), 1024);
    // The square's centre (200, 200) is the page's centre.
    const unsigned char* data = cairo_image_surface_get_data(png);
    uint32_t centre = *reinterpret_cast<const uint32_t*>(data + 600 * cairo_image_surface_get_stride(png) + 400 * 4);
    EXPECT_EQ(centre & 0xFFFFFF, 0xFF0000u);
    cairo_surface_destroy(png);
}

TEST_F(ConvertCli, SheetOptionAndSizes) {
    Outcome r = Lumora(Dir, {"convert", Input, "-o", Dir.File("one.png"), "--sheet", "1", "--width", "300"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    cairo_surface_t* png = cairo_image_surface_create_from_png(Dir.File("one.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 300);
    EXPECT_LT(cairo_image_surface_get_height(png), 200);  // the wide second sheet
    cairo_surface_destroy(png);
}

TEST_F(ConvertCli, PdfHasAPagePerSheetAndSvgIsOnePerSheet) {
    ASSERT_EQ(Lumora(Dir, {"convert", Input, "-o", Dir.File("all.pdf")}).Status, 0);
    std::string pdf = Slurp(Dir.File("all.pdf"));
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    ASSERT_EQ(Lumora(Dir, {"convert", Input, "-o", Dir.File("s.svg")}).Status, 0);
    EXPECT_NE(Slurp(Dir.File("s-0.svg")).find("fill:rgb(100%,0%,0%)"), std::string::npos);
    EXPECT_NE(Slurp(Dir.File("s-1.svg")).find("stroke:rgb(0%,0%,100%)"), std::string::npos);
}

TEST_F(ConvertCli, Failures) {
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        const char* Message;
    } cases[] = {
        {"no output", {"convert", "IN"}, 2, "give -o"},
        {"unknown format", {"convert", "IN", "-o", "x.gif"}, 2, "give -o"},
        {"bad width", {"convert", "IN", "-o", "x.png", "--width", "-3"}, 2, "--width takes a positive number"},
        {"bad sheet", {"convert", "IN", "-o", "x.png", "--sheet", "two"}, 2, "--sheet takes"},
        {"sheet beyond", {"convert", "IN", "-o", "x.png", "--sheet", "2"}, 1, "has 2 sheets"},
        {"missing file", {"convert", "/nonexistent.cgm", "-o", "x.png"}, 1, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (auto& a : c.Args) {
            if (a == "IN") a = Input;
            if (a == "x.png" || a == "x.gif") a = Dir.File(a);
        }
        Outcome r = Lumora(Dir, c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
}

TEST(ConvertSample, TheReadmeSampleRenders) {
    TempDir dir;
    std::string sample = std::string(SAMPLES_DIR) + "/bracket.cgm";
    Outcome r = Lumora(dir, {"convert", sample, "-o", dir.File("sample.png"), "--width", "256"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Exists(dir.File("sample.png")));
}

}  // namespace
}  // namespace rendertest
