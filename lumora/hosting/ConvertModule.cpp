#include "cli/Commands.h"
#include "hosting/PluginHost.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace lumora {

namespace {

// The entry point of a module beside the program (or in ../lib); null with
// `error` when it cannot be loaded. The module stays loaded.
ConvertEntryFn LoadModule(const char* name, const char* entryName, std::string& error) {
    std::string folder = ProgramFolder();
    std::string file = folder + "/" + name;
    if (access(file.c_str(), R_OK) != 0) file = folder + "/../lib/" + name;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = "cannot load " + file + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<ConvertEntryFn>(dlsym(module, entryName));
    if (!entry) error = file + " lacks " + entryName;
    return entry;
}

int RunEntry(ConvertEntryFn run, const std::string& error, const Options& options) {
    if (!run) {
        std::fprintf(stderr, "lumora: %s\n", error.c_str());
        return kExitFailed;
    }
    return run(&options);
}

}  // namespace

// convert alone draws, and the renderer's libraries (cairo, pango,
// fontconfig) cost every process that links them several milliseconds before
// it reads a byte: they live in a module beside the program, loaded here.
ConvertEntryFn LoadConvertModule(std::string& error) {
    // The module stays loaded: the caches it keeps are released by the
    // command itself, and unloading would only cost time at exit.
    static ConvertEntryFn entry = nullptr;
    if (!entry) entry = LoadModule(kConvertModule, kConvertEntry, error);
    return entry;
}

int RunConvertModule(const Options& options) {
    std::string error;
    ConvertEntryFn run = LoadConvertModule(error);
    return RunEntry(run, error, options);
}

// serve's HTTP library (and the TLS and compression libraries it links) is
// likewise loaded only by serve.
int RunServeModule(const Options& options) {
    std::string error;
    ConvertEntryFn run = LoadModule(kServeModule, kServeEntry, error);
    return RunEntry(run, error, options);
}

}  // namespace lumora
