#include "hosting/PluginHost.h"

#include "dp/LMTracer.h"
#include "lmk/AsyncEvent.h"
#include "lmk/Drawing.h"
#include "lmk/PluginEntry.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace lumora {

std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string p(path);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

PluginHost::PluginHost() { lmloader::SetFileHost(this); }

PluginHost::~PluginHost() {
    if (lmloader::GetFileHost() == this) lmloader::SetFileHost(nullptr);
    if (Library) {
        if (auto term = reinterpret_cast<LMDllTerminateFn>(dlsym(Library, lmk::kPluginTerminate))) term();
        // The library stays mapped: components may still be referenced by
        // objects being destroyed after us.
    }
}

bool PluginHost::Open(const std::string& path) {
    if (Library) return true;
    std::string file = path;
    if (file.empty()) {
        const char* env = std::getenv("LUMORA_PLUGIN");
        if (env && *env) file = env;
    }
    if (file.empty()) {
        std::string folder = ProgramFolder();
        file = folder + "/libmetaread.so";
        if (access(file.c_str(), R_OK) != 0) file = folder + "/../lib/libmetaread.so";
    }
    Library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Library) {
        const char* why = dlerror();
        Error = std::string("cannot load the plug-in ") + file + ": " + (why ? why : "unknown error");
        return false;
    }
    auto init = reinterpret_cast<LMDllInitFn>(dlsym(Library, lmk::kPluginInit));
    CreateFn = dlsym(Library, lmk::kPluginCreateComponent);
    if (!init || !CreateFn) {
        Error = "the plug-in " + file + " lacks LMDllInit or LMDllCreateComponent";
        return false;
    }
    init();
    return true;
}

bool PluginHost::CreateComponent(const char* kind, const char* role, const char* format, du::RefCountedPtr& out) {
    if (!CreateFn) return false;
    auto create = reinterpret_cast<LMDllCreateComponentFn>(CreateFn);
    return create(du::Symbol(kind), du::Symbol(role), du::Symbol(format), out);
}

unsigned int PluginHost::RequestFile(lmloader::FileParser* parser, const du::Symbol& url) {
    unsigned int id = NextRequest++;
    Pending.push_back({id, parser, url.str()});
    return id;
}

void PluginHost::DeliverFiles() {
    while (!Pending.empty()) {
        Request r = Pending.front();
        Pending.pop_front();
        // Only the file being loaded is delivered, as the host checked it.
        if (r.Url == LoadingUrl && !LoadingLocal.empty()) {
            r.Parser->SetAsyncFileName(r.Id, du::Symbol(LoadingLocal));
            r.Parser->OnFileReady(r.Id, 0);
        } else {
            r.Parser->OnFileReady(r.Id, 1);
        }
    }
}

LoadResult PluginHost::LoadDrawing(const std::string& url, const std::string& local, bool arcFitting,
                                   float arcTolerance) {
    LoadResult result;
    du::RefCountedPtr component;
    if (!CreateComponent("loader", "drawing", "cgm", component)) {
        result.Message = "the plug-in has no drawing loader for cgm";
        return result;
    }
    auto* loader = dynamic_cast<lmloader::DrawingParser*>(component.Get());
    if (!loader) {
        result.Message = "the drawing component is not a drawing loader";
        return result;
    }
    loader->ArcFitting = arcFitting;
    loader->ArcTolerance = arcTolerance;
    LoadingUrl = url;
    LoadingLocal = local;
    lmk::DrawingPtr drawing(new lmk::Drawing(du::Symbol(url)));
    lmk::AsyncEvent event;
    WithStdoutOnStderr([&] {
        loader->LoadDrawing(drawing, &event);
        DeliverFiles();
        return 0;
    });
    LoadingUrl.clear();
    LoadingLocal.clear();
    result.Ok = event.IsDone() && !event.Failed();
    if (!result.Ok) result.Message = event.IsDone() ? event.GetMessage().str() : "the load was never answered";
    result.Drawing = drawing->GetDrawingData();
    return result;
}

bool PluginHost::GenerateStructure(const std::string& file, lmk::Structure& structure, std::string& message) {
    du::RefCountedPtr component;
    if (!CreateComponent("loader", "structure", "cgm", component)) {
        message = "the plug-in has no structure generator for cgm";
        return false;
    }
    auto* generator = dynamic_cast<lmloader::StructureParser*>(component.Get());
    if (!generator) {
        message = "the structure component is not a structure generator";
        return false;
    }
    lmk::AsyncEvent event;
    generator->GenerateStructure(structure, du::Symbol(file), &event);
    if (event.Failed()) message = event.GetMessage().str();
    return event.IsDone() && !event.Failed();
}

}  // namespace lumora
