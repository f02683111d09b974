// Font name lookup over a registry the test supplies.

#include "CoreHarness.h"
#include "core/FontRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kNtFonts[] = "Software\\Microsoft\\Windows nt\\CurrentVersion\\Fonts\\";
const char kFonts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts\\";

using Values = std::vector<std::pair<std::string, std::string>>;  // name, data

// Behaves like the Windows registry: ERROR_MORE_DATA when a buffer is too
// small, reporting the name length and the data size needed.
class TableRegistry : public FontRegistry {
public:
    bool VersionKnown = true;
    uint32_t Platform = 2;
    std::map<std::string, Values> Keys;
    std::map<uint32_t, long> Errors;  // index -> error code returned instead
    bool TerminateData = true;

    std::string Opened;
    int Closed = 0;
    std::map<uint32_t, int> Reads;

    bool GetPlatformId(uint32_t* id) override {
        if (VersionKnown) *id = Platform;
        return VersionKnown;
    }
    bool OpenKey(const std::string& path, Key* key) override {
        Opened = path;
        auto it = Keys.find(path);
        if (it == Keys.end()) return false;
        *key = &it->second;
        return true;
    }
    long EnumValue(Key key, uint32_t index, char* name, uint32_t* nameSize, unsigned char* data,
                   uint32_t* dataSize) override {
        ++Reads[index];
        auto err = Errors.find(index);
        if (err != Errors.end()) return err->second;
        const Values& values = *static_cast<Values*>(key);
        if (index >= values.size()) return kNoMoreItems;
        const auto& v = values[index];
        uint32_t dataNeeded = static_cast<uint32_t>(v.second.size() + (TerminateData ? 1 : 0));
        if (v.first.size() + 1 > *nameSize || dataNeeded > *dataSize) {
            *nameSize = static_cast<uint32_t>(v.first.size());
            *dataSize = dataNeeded;
            return kMoreData;
        }
        std::memcpy(name, v.first.c_str(), v.first.size() + 1);
        std::memcpy(data, v.second.data(), dataNeeded);
        *nameSize = static_cast<uint32_t>(v.first.size());
        *dataSize = dataNeeded;
        return kSuccess;
    }
    void CloseKey(Key) override { ++Closed; }
};

class FontLookupTest : public ::testing::Test {
protected:
    void SetUp() override { SetFontRegistry(&Registry); }
    void TearDown() override { SetFontRegistry(nullptr); }

    bool Lookup(const std::string& file, std::string& face) {
        face = "left over";
        return Parser.FindFontNameFromRegistry(file, face);
    }

    TableRegistry Registry;
    cgmtest::FrameParser Parser;
};

TEST_F(FontLookupTest, FaceNamesFromDisplayNames) {
    const std::string longName(600, 'N');
    const std::string longData = std::string(700, 'd') + ".ttf";
    struct Case {
        const char* what;
        Values values;
        std::string file;
        std::string face;  // empty: no match
    };
    const Case cases[] = {
        {"type in parentheses", {{"Arial (TrueType)", "arial.ttf"}}, "arial.ttf", "Arial"},
        {"blanks before the parenthesis", {{"Arial Bold   (TrueType)", "arialbd.ttf"}}, "arialbd.ttf", "Arial Bold"},
        {"two faces", {{"Face One & Face Two (TrueType)", "two.ttc"}}, "two.ttc", "Face One"},
        {"begins with a parenthesis", {{"(Special) Font", "sp.ttf"}}, "sp.ttf", "(Special) Font"},
        {"parenthesis first, then &", {{"(A) & B", "ab.ttf"}}, "ab.ttf", "(A)"},
        {"begins with &", {{"&Amp", "amp.ttf"}}, "amp.ttf", "&Amp"},
        {"nothing left after the cuts", {{"   (TrueType)", "blank.ttf"}}, "blank.ttf", ""},
        {"no cut marks", {{"Plain  ", "plain.ttf"}}, "plain.ttf", "Plain"},
        {"upper-case request, lower-case data", {{"Arial (TrueType)", "arial.ttf"}}, "ARIAL.TTF", "Arial"},
        {"mixed case both sides", {{"Tahoma (TrueType)", "TaHoMa.TtF"}}, "tAhOmA.tTf", "Tahoma"},
        {"no match", {{"Arial (TrueType)", "arial.ttf"}}, "arial", ""},
        {"data is only a prefix", {{"Arial (TrueType)", "arial.ttf"}}, "arial.ttf2", ""},
        {"later value", {{"A", "a.ttf"}, {"B", "b.ttf"}, {"C (x)", "c.ttf"}}, "c.ttf", "C"},
        {"first of two matches", {{"First", "same.ttf"}, {"Second", "same.ttf"}}, "same.ttf", "First"},
        {"long name and data", {{"Short", "s.ttf"}, {longName + " (TrueType)", longData}}, longData, longName},
        {"empty key", {}, "arial.ttf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry.Keys = {{kNtFonts, c.values}};
        Registry.Closed = 0;
        std::string face;
        EXPECT_EQ(Lookup(c.file, face), !c.face.empty());
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(Registry.Closed, 1);
    }
}

TEST_F(FontLookupTest, KeyPerPlatformFamily) {
    const struct {
        bool known;
        uint32_t platform;
        const char* key;
    } cases[] = {
        {true, 2, kNtFonts},                      // NT family
        {true, 3, kNtFonts},                      // any identifier with the value 2 bit
        {true, 1, kFonts},                        // Windows 9x
        {true, 0, kFonts},   {false, 2, kFonts},  // version unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        Registry.VersionKnown = c.known;
        Registry.Platform = c.platform;
        Registry.Keys = {{kNtFonts, {{"Nt Face", "f.ttf"}}}, {kFonts, {{"Nine Face", "f.ttf"}}}};
        std::string face;
        EXPECT_TRUE(Lookup("f.ttf", face));
        EXPECT_EQ(Registry.Opened, c.key);
        EXPECT_EQ(face, std::string(c.key) == kNtFonts ? "Nt Face" : "Nine Face");
    }
}

TEST_F(FontLookupTest, MissingKeyGivesFalse) {
    Registry.Keys = {{kFonts, {{"Arial", "arial.ttf"}}}};  // only the other family's key
    std::string face;
    EXPECT_FALSE(Lookup("arial.ttf", face));
    EXPECT_EQ(face, "");
    EXPECT_EQ(Registry.Closed, 0);
}

TEST_F(FontLookupTest, SystemRegistryOfThisPlatformHasNoFontsKey) {
    SetFontRegistry(nullptr);
    std::string face;
    EXPECT_FALSE(Lookup("arial.ttf", face));
    EXPECT_EQ(face, "");
}

TEST_F(FontLookupTest, DataWithoutTerminatingZero) {
    Registry.TerminateData = false;
    Registry.Keys = {{kNtFonts, {{"Long (T)", std::string(512, 'x')}, {"Arial (T)", "arial.ttf"}}}};
    std::string face;
    EXPECT_TRUE(Lookup("arial.ttf", face));
    EXPECT_EQ(face, "Arial");
    EXPECT_TRUE(Lookup(std::string(512, 'X'), face));
    EXPECT_EQ(face, "Long");
}

TEST_F(FontLookupTest, EnumerationErrorsNeverLoop) {
    Registry.Keys = {{kNtFonts, {{"A", "a.ttf"}, {"B", "b.ttf"}, {"C", "c.ttf"}}}};
    // ERROR_ACCESS_DENIED at index 1 ends the search.
    Registry.Errors = {{1, 5}};
    std::string face;
    EXPECT_FALSE(Lookup("c.ttf", face));
    EXPECT_EQ(Registry.Reads[1], 1);
    EXPECT_EQ(Registry.Reads.count(2), 0u);
    EXPECT_EQ(Registry.Closed, 1);
}

// A registry that keeps answering ERROR_MORE_DATA: the buffers grow only
// within bounds, and a value that never fits is passed over.
class GreedyRegistry : public TableRegistry {
public:
    uint32_t ReportName = 0, ReportData = 0;
    long EnumValue(Key key, uint32_t index, char* name, uint32_t* nameSize, unsigned char* data,
                   uint32_t* dataSize) override {
        if (index == 0) {
            ++Reads[index];
            *nameSize = ReportName;
            *dataSize = ReportData;
            return kMoreData;
        }
        return TableRegistry::EnumValue(key, index, name, nameSize, data, dataSize);
    }
};

TEST(FontLookupMoreData, UnsatisfiableValuesArePassedOver) {
    const struct {
        const char* what;
        uint32_t name, data;
    } cases[] = {
        {"sizes that do not grow", 0, 10},
        {"a huge data size", 10, 0xFFFFFFFFu},
        {"a name that grows without end", 0x7FFFFFFFu, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GreedyRegistry registry;
        registry.ReportName = c.name;
        registry.ReportData = c.data;
        registry.Keys = {{kNtFonts, {{"Unreadable", "x.ttf"}, {"Arial (T)", "arial.ttf"}}}};
        SetFontRegistry(&registry);
        cgmtest::FrameParser parser;
        std::string face;
        EXPECT_TRUE(parser.FindFontNameFromRegistry("arial.ttf", face));
        EXPECT_EQ(face, "Arial");
        EXPECT_LE(registry.Reads[0], 200);
        SetFontRegistry(nullptr);
    }
}

}  // namespace
