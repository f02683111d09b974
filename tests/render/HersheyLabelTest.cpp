// Labels in Hershey faces: stroked from the system's Hershey data with the
// text's pen at the label's capital height, never filled; an outline face
// with one notice when the data cannot be read.

#include "HersheyFonts.h"
#include "RenderTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace rendertest {
namespace {

// "HO" at (10, 40), 20 high: in the face's units (capital 21) H has its
// stems at x 4 and 18 and its bar at y 11; O is a closed ring about (12,
// 10.5) of the second cell, which starts at 22.
constexpr double kUnit = 20.0 / 21.0;
constexpr double kLeftStem = 10 + 4 * kUnit, kRightStem = 10 + 18 * kUnit;
constexpr double kRingX = 10 + (22 + 12) * kUnit, kRingY = 40 + 10.5 * kUnit;

Scene HoLabel(const char* font, float angle = 0.0f) {
    Scene s;
    s.Frame();
    s.Colour(3, 0, 0, 1);
    s.D().CurrentPen = 3;
    s.D().FontName = du::Symbol(font);
    s.D().SetLabel("HO");
    s.D().LabelPosition = {10, 40};
    s.D().CharacterHeight = 20;
    s.D().TextAngle = angle;
    s.Sheet->AddLabel();
    return s;
}

// The pixel of least light within 3 pixels across of a drawing point: the
// middle of a thin stroke.
Rgb DarkestNear(const Picture& p, double x, double y) {
    Rgb darkest = kWhite;
    const int cx = static_cast<int>(std::floor(p.Page.X(x))), cy = static_cast<int>(std::floor(p.Page.Y(y)));
    for (int dx = -3; dx <= 3; ++dx) {
        Rgb c = p.Pixel(cx + dx, cy);
        if (c.R + c.G + c.B < darkest.R + darkest.G + darkest.B) darkest = c;
    }
    return darkest;
}

bool HaveHersheyData() { return lmrender::LoadHersheyFont("rowmans") != nullptr; }

TEST(HersheyLabel, NamesOfEveryProducerDrawThinStrokesAtTheCapHeight) {
    if (!HaveHersheyData()) GTEST_SKIP() << "hershey-fonts-data is not installed";
    // At 1000 pixels the pen is thin and goes straight into the pixels; at
    // 2400 it is some 2.3 pixels wide and cairo strokes it.
    struct Case {
        const char* Font;
        double Side;
    } cases[] = {{"HERSHEY:SIMPLEX_ROMAN", 1000},
                 {"Hershey/Simplex_Roman", 1000},
                 {"HersheySans", 1000},
                 {"hershey:cartographic_roman", 1000},
                 {"HERSHEY:SIMPLEX_ROMAN", 2400}};
    for (const Case& c : cases) {
        const double side = c.Side;
        SCOPED_TRACE(std::string(c.Font) + " at " + std::to_string(side));
        Picture p(HoLabel(c.Font), side);
        const double pen = std::max(1.0, side / 1024.0);
        // The stems reach from the baseline to the capital height, no further.
        EXPECT_TRUE(p.InkNear(kLeftStem, 40.3, 1));
        EXPECT_TRUE(p.InkNear(kLeftStem, 59.7, 1));
        EXPECT_TRUE(p.InkNear(kRightStem, 59.7, 1));
        int ink = 0, blank = 0;
        p.Scan({8, 60.5}, {55, 60.5}, ink, blank);
        EXPECT_EQ(ink, 0) << "ink above the capitals";
        p.Scan({8, 39.5}, {55, 39.5}, ink, blank);
        EXPECT_EQ(ink, 0) << "ink below the baseline";
        // Across the stems above the bar: two thin strokes in the text's
        // colour, where an outline face's stems are each some 25 pixels wide.
        p.Scan({11, 56}, {kRightStem + 1.5, 56}, ink, blank);
        EXPECT_EQ(p.Transitions({11, 56}, {kRightStem + 1.5, 56}), 4);
        EXPECT_LE(ink, 2 * (pen + 2));
        // A pen about one pixel wide covers its pixels in part: blue mixed
        // with the white page, never another colour.
        const Rgb stem = DarkestNear(p, kLeftStem, 56);
        EXPECT_TRUE(stem.B > 200 && stem.R < stem.B - 80 && stem.G < stem.B - 80) << stem;
        // The ring is a stroke, not a filled area.
        EXPECT_TRUE(p.At(kRingX, kRingY).White());
        EXPECT_EQ(p.Transitions({kRingX - 10, kRingY}, {kRingX + 10, kRingY}), 4);
    }
}

TEST(HersheyLabel, TurnsWithTheTextAngle) {
    if (!HaveHersheyData()) GTEST_SKIP() << "hershey-fonts-data is not installed";
    // A quarter turn: the baseline runs up from (10, 40), capitals to the left.
    Picture p(HoLabel("HERSHEY:SIMPLEX_ROMAN", static_cast<float>(M_PI / 2)), 1000);
    EXPECT_TRUE(p.InkNear(10 - 19.7, kLeftStem + 30, 1));
    EXPECT_TRUE(p.InkNear(10 - 0.3, kLeftStem + 30, 1));
    int ink = 0, blank = 0;
    p.Scan({10 - 20.5, 38}, {10 - 20.5, 90}, ink, blank);
    EXPECT_EQ(ink, 0);
    EXPECT_TRUE(p.At(10 - 10.5 * kUnit, kRingX + 30).White());
}

std::vector<std::string>* g_notices = nullptr;
void Collect(const std::string& line) { g_notices->push_back(line); }

TEST(HersheyLabel, MissingDataFallsBackToTheOutlineFaceWithOneNotice) {
    cgmtest::TempDir empty;
    const char* kept = std::getenv("HERSHEY_FONTS_DIR");
    const std::string keptValue = kept ? kept : "";
    setenv("HERSHEY_FONTS_DIR", empty.Path.c_str(), 1);
    std::vector<std::string> notices;
    g_notices = &notices;
    lmrender::SetFontNoticeSink(Collect);
    for (int round = 0; round < 2; ++round) {
        Picture p(HoLabel("HERSHEY:DUPLEX_ROMAN"), 1000);
        // Filled stems: many pixels of ink across them, and ink to the cap.
        int ink = 0, blank = 0;
        p.Scan({11, 56}, {kRightStem + 1.5, 56}, ink, blank);
        EXPECT_GT(ink, 20);
        EXPECT_TRUE(p.InkNear(12, 59.5, 3));
    }
    lmrender::SetFontNoticeSink(nullptr);
    g_notices = nullptr;
    if (kept)
        setenv("HERSHEY_FONTS_DIR", keptValue.c_str(), 1);
    else
        unsetenv("HERSHEY_FONTS_DIR");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(empty.Path + "/rowmand.jhf"), std::string::npos) << notices[0];
}

}  // namespace
}  // namespace rendertest
