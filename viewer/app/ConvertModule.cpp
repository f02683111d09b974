#include "Commands.h"
#include "PluginHost.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace lumora {

// convert alone draws, and the renderer's libraries (cairo, pango,
// fontconfig) cost every process that links them several milliseconds before
// it reads a byte: they live in a module beside the program, loaded here.
ConvertEntryFn LoadConvertModule(std::string& error) {
    // The module stays loaded: the caches it keeps are released by the
    // command itself, and unloading would only cost time at exit.
    static ConvertEntryFn entry = nullptr;
    if (entry) return entry;
    std::string folder = ProgramFolder();
    std::string file = folder + "/" + kConvertModule;
    if (access(file.c_str(), R_OK) != 0) file = folder + "/../lib/" + kConvertModule;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = "cannot load " + file + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    entry = reinterpret_cast<ConvertEntryFn>(dlsym(module, kConvertEntry));
    if (!entry) error = file + " lacks " + kConvertEntry;
    return entry;
}

int RunConvertModule(const Options& options) {
    std::string error;
    ConvertEntryFn run = LoadConvertModule(error);
    if (!run) {
        std::fprintf(stderr, "lumora: %s\n", error.c_str());
        return kExitFailed;
    }
    return run(&options);
}

}  // namespace lumora
