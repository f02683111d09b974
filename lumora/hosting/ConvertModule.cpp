#include "cli/Commands.h"
#include "hosting/PluginHost.h"

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace lumora {

namespace {

// The entry point of a module beside the program (or in ../lib); null with
// `error` when it cannot be loaded. The module stays loaded.
ModuleEntryFn Open(const char* name, const char* entryName, std::string& error) {
    std::string folder = ProgramFolder();
    std::string file = folder + "/" + name;
    if (access(file.c_str(), R_OK) != 0) file = folder + "/../lib/" + name;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = "cannot load " + file + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntryFn>(dlsym(module, entryName));
    if (!entry) error = file + " lacks " + entryName;
    return entry;
}

}  // namespace

// convert alone draws, and the renderer's libraries (cairo, pango,
// fontconfig) cost every process that links them several milliseconds before
// it reads a byte: they live in a module beside the program, loaded here.
// serve's HTTP library (and the TLS and compression libraries it links) is
// likewise loaded only by serve.
ModuleEntryFn LoadModule(Module module, std::string& error) {
    // A module stays loaded: the caches it keeps are released by the
    // command itself, and unloading would only cost time at exit.
    static std::mutex lock;
    static ModuleEntryFn convert = nullptr, serve = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    switch (module) {
        case Module::Convert:
            if (!convert) convert = Open(kConvertModule, kConvertEntry, error);
            return convert;
        case Module::Serve:
            if (!serve) serve = Open(kServeModule, kServeEntry, error);
            return serve;
        case Module::None: break;
    }
    error = "no module to load";
    return nullptr;
}

}  // namespace lumora
