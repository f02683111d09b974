#include "Commands.h"
#include "PluginHost.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace lumora {

namespace {

// A module beside the program (or in ../lib) and its entry point, run.
int RunModule(const char* name, const char* entry, const Options& options) {
    std::string folder = ProgramFolder();
    std::string file = folder + "/" + name;
    if (access(file.c_str(), R_OK) != 0) file = folder + "/../lib/" + name;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        std::fprintf(stderr, "lumora: cannot load %s: %s\n", file.c_str(), why ? why : "unknown error");
        return kExitFailed;
    }
    auto run = reinterpret_cast<ConvertEntryFn>(dlsym(module, entry));
    if (!run) {
        std::fprintf(stderr, "lumora: %s lacks %s\n", file.c_str(), entry);
        return kExitFailed;
    }
    // The module stays loaded: the caches it keeps are released by the
    // command itself, and unloading would only cost time at exit.
    return run(&options);
}

}  // namespace

// convert alone draws, and the renderer's libraries (cairo, pango,
// fontconfig) cost every process that links them several milliseconds before
// it reads a byte: they live in a module beside the program, loaded here.
int RunConvertModule(const Options& options) { return RunModule(kConvertModule, kConvertEntry, options); }

// serve's HTTP library (and the TLS and compression libraries it links) is
// likewise loaded only by serve.
int RunServeModule(const Options& options) { return RunModule(kServeModule, kServeEntry, options); }

}  // namespace lumora
