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
int RunConvertModule(const Options& options) {
    std::string folder = ProgramFolder();
    std::string file = folder + "/" + kConvertModule;
    if (access(file.c_str(), R_OK) != 0) file = folder + "/../lib/" + kConvertModule;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        std::fprintf(stderr, "lumora: cannot load %s: %s\n", file.c_str(), why ? why : "unknown error");
        return kExitFailed;
    }
    auto run = reinterpret_cast<ConvertEntryFn>(dlsym(module, kConvertEntry));
    if (!run) {
        std::fprintf(stderr, "lumora: %s lacks %s\n", file.c_str(), kConvertEntry);
        return kExitFailed;
    }
    // The module stays loaded: the caches it keeps are released by the
    // command itself, and unloading would only cost time at exit.
    return run(&options);
}

}  // namespace lumora
