#pragma once
// The host side of the plug-in: loads libmetaread with dlopen, creates its
// components by name and drives them as the viewer does (LoadDrawing, the
// file fetch, OnFileReady, the event's answer).

#include "du/RefCounted.h"
#include "lm2d/DrawingData.h"
#include "lmk/Structure.h"
#include "lmloader/FileParser.h"

#include <deque>
#include <string>

namespace lumora {

// The folder of the running program, where the plug-in and the convert
// module are looked for (and in ../lib).
std::string ProgramFolder();

struct LoadResult {
    bool Ok = false;
    std::string Message;  // the component's message on failure
    lm2d::DrawingDataPtr Drawing;
};

class PluginHost : public lmloader::FileHost {
public:
    PluginHost();
    ~PluginHost() override;

    // Loads the plug-in (path empty: libmetaread.so beside this program, or
    // $LUMORA_PLUGIN). False with Error set when it cannot be loaded.
    bool Open(const std::string& path = std::string());
    const std::string& GetError() const { return Error; }

    // Creates a component by kind, role and format.
    bool CreateComponent(const char* kind, const char* role, const char* format, du::RefCountedPtr& out);

    // Loads the drawing named `url` through a "drawing" loader; the fetch
    // delivers `local` (the file as the host found it), or fails when `local`
    // is empty.
    LoadResult LoadDrawing(const std::string& url, const std::string& local, bool arcFitting, float arcTolerance);
    // Asks a "structure" loader for the structure of `file`.
    bool GenerateStructure(const std::string& file, lmk::Structure& structure, std::string& message);

    unsigned int RequestFile(lmloader::FileParser* parser, const du::Symbol& url) override;

private:
    void DeliverFiles();

    void* Library = nullptr;
    void* CreateFn = nullptr;
    std::string Error;
    struct Request {
        unsigned int Id;
        lmloader::FileParser* Parser;
        std::string Url;
    };
    std::deque<Request> Pending;
    unsigned int NextRequest = 1;
    std::string LoadingUrl, LoadingLocal;
};

// Runs f with the process's standard output pointed at standard error, so
// that what the plug-in prints never mixes with our own output.
template <class F>
auto WithStdoutOnStderr(F&& f) -> decltype(f());

}  // namespace lumora

#include "PluginHost.inl"
