// The real plug-in, loaded with dlopen as the host loads it: its exports, its
// components, and a drawing loaded through them.

#include "FoundationSupport.h"
#include "host/Entry.h"
#include "lmk/AsyncEvent.h"
#include "lmk/Drawing.h"
#include "lmk/Structure.h"
#include "lmloader/FileParser.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>

namespace foundtest {
namespace {

const char* const kPlugin = METAREAD_PLUGIN;

// Answers every file request at once from the local file system.
class ImmediateHost : public lmloader::FileHost {
public:
    ImmediateHost() { lmloader::SetFileHost(this); }
    ~ImmediateHost() override { lmloader::SetFileHost(nullptr); }
    unsigned int RequestFile(lmloader::FileParser* parser, const du::Symbol& url) override {
        // Ids start at 1 because Last is incremented before use. The request is just queued here,
        // so the parser is not called back from inside its own request.
        Pending.push_back({++Last, parser, url});
        return Last;
    }
    // Answers the queued requests in order. A file that opens gets its name passed on first and
    // then status 0, while one that does not open gets status 1 and no name.
    void Deliver() {
        for (auto& r : Pending) {
            std::FILE* f = std::fopen(r.Url.c_str(), "rb");
            if (f) {
                // Opening was a readability probe, so the handle is closed before the parser is
                // given the path. Below, f serves just as a success flag.
                std::fclose(f);
                r.Parser->SetAsyncFileName(r.Id, r.Url);
            }
            r.Parser->OnFileReady(r.Id, f ? 0 : 1);
        }
        Pending.clear();
    }

private:
    struct Request {
        unsigned int Id;
        lmloader::FileParser* Parser;
        du::Symbol Url;
    };
    std::vector<Request> Pending;
    unsigned int Last = 0;
};

class Plugin : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can report it, and not in
        // the middle of a test. RTLD_LOCAL keeps the plug-in's symbols from resolving references
        // in libraries loaded later.
        Library = dlopen(kPlugin, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(Library, nullptr) << dlerror();
        Init = reinterpret_cast<LMDllInitFn>(dlsym(Library, "LMDllInit"));
        Create = reinterpret_cast<LMDllCreateComponentFn>(dlsym(Library, "LMDllCreateComponent"));
        ASSERT_NE(Init, nullptr);
        ASSERT_NE(Create, nullptr);
        ASSERT_NE(dlsym(Library, "LMDllTerminate"), nullptr);
        Init();
    }
    void TearDown() override {
        // Runs after the test body's locals are gone, so components are released while their code
        // is still mapped. The check covers a SetUp that stopped at a failed dlopen.
        if (Library) dlclose(Library);
    }

    du::RefCountedPtr Make(const char* role) {
        du::RefCountedPtr component;
        EXPECT_TRUE(Create(du::Symbol("loader"), du::Symbol(role), du::Symbol("cgm"), component));
        return component;
    }

    void* Library = nullptr;
    LMDllInitFn Init = nullptr;
    LMDllCreateComponentFn Create = nullptr;
};

TEST_F(Plugin, LoadsADrawingThroughItsDrawingLoader) {
    TempDir dir;
    ImmediateHost host;
    const std::pair<const char*, Bytes> files[] = {
        {"binary", OnePictureMetafile()},
        {"gzip", Gzip(OnePictureMetafile())},
        {"clear text", ClearTextMetafile()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        // All three formats are written under the same name, so the path gives no hint which one
        // the loader is about to read.
        std::string path = dir.Write("plugin.cgm", f.second);
        du::RefCountedPtr component = Make("drawing");
        auto* loader = dynamic_cast<lmloader::DrawingParser*>(component.Get());
        ASSERT_NE(loader, nullptr);
        lmk::DrawingPtr drawing(new lmk::Drawing(du::Symbol(path)));
        lmk::AsyncEvent event;
        loader->LoadDrawing(drawing, &event);
        // The request made by LoadDrawing waits in the host until this call, so the event is
        // checked after it.
        host.Deliver();
        EXPECT_TRUE(event.IsDone());
        EXPECT_FALSE(event.Failed()) << event.GetMessage().str();
        ASSERT_TRUE(drawing->GetDrawingData());
        EXPECT_GE(drawing->GetDrawingData()->GetTotalDrawingSheets(), 1u);
    }
}

TEST_F(Plugin, ReportsAFileItCannotParse) {
    TempDir dir;
    ImmediateHost host;
    std::string path = dir.Write("zero.cgm", FromText("0 not binary"));
    du::RefCountedPtr component = Make("drawing");
    auto* loader = dynamic_cast<lmloader::DrawingParser*>(component.Get());
    ASSERT_NE(loader, nullptr);
    lmk::DrawingPtr drawing(new lmk::Drawing(du::Symbol(path)));
    lmk::AsyncEvent event;
    loader->LoadDrawing(drawing, &event);
    host.Deliver();
    EXPECT_TRUE(event.Failed());
    EXPECT_EQ(event.GetMessage(), "Failed to parse drawing file.");
    // Just the local pointer may still hold the drawing. A higher count would mean that the failed
    // load kept a reference.
    EXPECT_EQ(drawing->GetReferenceCount(), 1);
}

TEST_F(Plugin, GivesAStructure) {
    du::RefCountedPtr component = Make("structure");
    auto* generator = dynamic_cast<lmloader::StructureParser*>(component.Get());
    ASSERT_NE(generator, nullptr);
    lmk::StructurePtr structure(new lmk::Structure());
    lmk::AsyncEvent event;
    generator->GenerateStructure(*structure, du::Symbol("/drawings/engine.cgm"), &event);
    EXPECT_TRUE(event.IsDone());
    ASSERT_TRUE(structure->GetRoot());
    ASSERT_EQ(structure->GetRoot()->GetViewableSources().size(), 1u);
    EXPECT_EQ(structure->GetRoot()->GetViewableSources()[0]->GetName(), "engine.cgm");
    du::RefCountedPtr none;
    // The format name is matched by case: "cgm" is accepted in Make, "CGM" is refused and leaves
    // the pointer empty.
    EXPECT_FALSE(Create(du::Symbol("loader"), du::Symbol("drawing"), du::Symbol("CGM"), none));
    EXPECT_FALSE(none);
}

// The dynamic symbol table holds the entry points and the parser class only.
TEST(PluginExports, OnlyEntryPointsAndTheParserClass) {
    std::string command = std::string("nm -DC --defined-only '") + kPlugin + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        // "<address> <type> <name>"
        size_t first = s.find(' ');
        // Splitting at the first two spaces keeps names that contain spaces whole. In
        // "0000000000001130 T LMDllInit" the spaces are at 16 and 18, so the name starts at 19.
        size_t second = first == std::string::npos ? first : s.find(' ', first + 1);
        if (second != std::string::npos) names.insert(s.substr(second + 1));
    }
    int status = pclose(pipe);
    // The test is skipped just when the command failed and also listed nothing. An empty list with
    // status 0 goes on and fails on the wanted names.
    if (status != 0 && names.empty()) GTEST_SKIP() << "nm is not available";

    const std::set<std::string> exact = {"LMDllInit",
                                         "LMDllTerminate",
                                         "LMDllCreateComponent",
                                         "vtable for CGMParser",
                                         "typeinfo for CGMParser",
                                         "typeinfo name for CGMParser"};
    for (const auto& n : names) {
        // rfind with position 0 can match at the start alone, so this is a prefix test for the
        // members of CGMParser.
        bool allowed = exact.count(n) || n.rfind("CGMParser::", 0) == 0;
        EXPECT_TRUE(allowed) << "exported: " << n;
    }
    for (const char* wanted :
         {"LMDllInit", "LMDllTerminate", "LMDllCreateComponent", "CGMParser::GetParserHandle(du::Symbol const&)",
          "CGMParser::Load(char const*, lm2d::DrawingData*)", "CGMParser::ReadFile(int, long)", "CGMParser::_Init()",
          "CGMParser::AddPolyline(bool, lm2d::dvPoint2DList**)"})
        EXPECT_EQ(names.count(wanted), 1u) << "missing: " << wanted;
}

}  // namespace
}  // namespace foundtest
