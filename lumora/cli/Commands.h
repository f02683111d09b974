#pragma once
// The commands of lumora. Each takes the parsed command line and returns the
// process's exit status.

#include <map>
#include <string>
#include <vector>

namespace lumora {

// Exit statuses, the same for every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;  // a file could not be read, loaded or written
constexpr int kExitUsage = 2;   // the command line itself is wrong

struct Options {
    std::string Command;
    std::vector<std::string> Files;             // positional arguments
    std::map<std::string, std::string> Values;  // valued options as given, by their name in the table
    std::map<std::string, double> Numbers;      // the numeric ones, read and bounded when parsed
    bool Trace = false;
    bool Strict = false;
    bool Quiet = false;
    bool Recursive = false;
    // Run by a warm worker of a WorkerPool: the renderer's caches stay for
    // the next job, and no progress lines are shown.
    bool Warm = false;

    bool Has(const std::string& name) const { return Values.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = std::string()) const {
        auto it = Values.find(name);
        return it == Values.end() ? fallback : it->second;
    }
    // A numeric option's value (checked against its kind and bounds when
    // parsed), or `fallback` when it was not given.
    double Number(const std::string& name, double fallback = 0.0) const {
        auto it = Numbers.find(name);
        return it == Numbers.end() ? fallback : it->second;
    }
};

int RunDump(const Options& options);
int RunStructure(const Options& options);
int RunLoad(const Options& options);
int RunInfo(const Options& options);
int RunObjects(const Options& options);
// In the serve module (liblumora-serve.so), with the HTTP library.
int RunServe(const Options& options);
// In the convert module (liblumora-convert.so), with the renderer.
int RunConvert(const Options& options);

// The modules lumora loads with dlopen from beside the program (or ../lib),
// so that only the commands that need them pay for their libraries.
enum class Module { None, Convert, Serve };
// A module's entry point, a C function taking the options.
using ModuleEntryFn = int (*)(const Options* options);
constexpr const char* kConvertModule = "liblumora-convert.so";
constexpr const char* kConvertEntry = "lumora_convert_run";
constexpr const char* kServeModule = "liblumora-serve.so";
constexpr const char* kServeEntry = "lumora_serve_run";
// Loads a module once and gives its entry point; null with `error` when it
// cannot be loaded.
ModuleEntryFn LoadModule(Module module, std::string& error);

// One command: main, the pool worker and --help all read the table of them.
struct CommandSpec {
    const char* Name;
    int (*Run)(const Options& options);  // in lumora-cli; null: the entry point of `Needs`
    Module Needs;                        // loaded before it runs; a pool worker loads it when it starts
    bool InWorker;                       // a pool worker may run it
    // Its forms in --help: the synopsis after "lumora ", and what it does (lines
    // separated by "\n"); an unused second form is null.
    struct Form {
        const char* Synopsis;
        const char* Help;
    } Forms[2];
};

// The table, in the order of --help, and its length.
const CommandSpec* CommandTable(size_t& count);
// The command of that name, or null.
const CommandSpec* FindCommand(const std::string& name);
// Runs the command of the options through the table. An exit status.
int RunCommand(const Options& options);
// lumora's main after the worker check: parses `args` (without the program
// name), answers --help and --version, runs the command.
int RunCommandLine(const std::vector<std::string>& args, const char* version);

// Prints "lumora: <message>" and "try lumora --help" on standard error and
// gives kExitUsage.
int UsageError(const std::string& message);

}  // namespace lumora
