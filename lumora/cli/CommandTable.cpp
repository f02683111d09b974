// The commands of lumora in one table: what runs each, the module it needs,
// whether a pool worker takes it, and its lines of --help. main, the pool
// worker and the usage text read it.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "hosting/Loading.h"
#include "util/Quoting.h"

#include <cstdio>
#include <new>
#include <system_error>

namespace lumora {

namespace {

const CommandSpec kCommands[] = {
    {"dump",
     RunDump,
     Module::None,
     true,
     {{"dump FILE [-o OUT.json|-] [--arc-fit TOLERANCE] [--bitmaps DIR]",
       "write the drawing model as JSON (standard output by default)"},
      {nullptr, nullptr}}},
    {"convert",
     nullptr,
     Module::Convert,
     true,
     {{"convert FILE -o OUT.png|OUT.svg|OUT.pdf|- [--format png|svg|pdf] [options]",
       "draw every sheet (or those of --sheet or --sheets, counted from 0);\n"
       "several sheets go to OUT-<N>.png/.svg (N zero-padded) or to the pages\n"
       "of one PDF; -o - writes to standard output (one sheet, or a PDF)"},
      {"convert FILE... --out-dir DIR [--format F] [-j N] [--recursive] [options]",
       "convert every file into DIR as <name>.<format> (default png) in N warm\n"
       "workers; [--update] [--report FILE.jsonl] [--shard K/N] [--timeout S]\n"
       "[--max-memory SIZE]"}}},
    {"structure",
     RunStructure,
     Module::None,
     true,
     {{"structure FILE", "print the product structure the plug-in gives for FILE"}, {nullptr, nullptr}}},
    {"load",
     RunLoad,
     Module::None,
     true,
     {{"load FILE [--arc-fit TOLERANCE]",
       "load FILE without writing anything; print sheets, primitives,\n"
       "points, seconds, MB/s and peak resident memory"},
      {nullptr, nullptr}}},
    {"info",
     RunInfo,
     Module::None,
     true,
     {{"info FILE",
       "print what the metafile says of itself, its sheets and counts and\n"
       "the damage found, as one JSON object"},
      {nullptr, nullptr}}},
    {"objects",
     RunObjects,
     Module::None,
     true,
     {{"objects FILE [--json]",
       "list the objects of every sheet (layers, parts, hotspots): sheet, id,\n"
       "type, name, layer, bounding box and link; tab-separated with a header\n"
       "line, or one JSON object per line"},
      {nullptr, nullptr}}},
    {"serve",
     nullptr,
     Module::Serve,
     false,
     {{"serve [DIR...] [--port N] [--bind ADDR] [--cache DIR] [-j N]",
       "serve the CGM files under DIR (default: the current folder) to a\n"
       "web browser: a library page and one page per drawing"},
      {nullptr, nullptr}}},
};

}  // namespace

const CommandSpec* CommandTable(size_t& count) {
    count = sizeof kCommands / sizeof kCommands[0];
    return kCommands;
}

const CommandSpec* FindCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.Name) return &c;
    return nullptr;
}

namespace {

int RunFoundCommand(const CommandSpec& command, const Options& options) {
    if (command.Run) return command.Run(options);
    std::string error;
    ModuleEntryFn entry = LoadModule(command.Needs, error);
    if (!entry) {
        PrintError(error);
        return kExitFailed;
    }
    return entry(&options);
}

}  // namespace

int RunCommand(const Options& options) {
    const CommandSpec* command = FindCommand(options.Command);
    if (!command) return UsageError("unknown command " + options.Command);
    // Memory that runs out where no new handler sees it (a pool that takes
    // its blocks from malloc), and a thread or process the system will not
    // start (ulimit -u), end the command with a message, not an abort. A
    // worker leaves memory to its loop, which ends as out of memory.
    std::string subject = options.Files.size() == 1 ? QuoteName(options.Files[0]) + ": " : std::string();
    try {
        return RunFoundCommand(*command, options);
    } catch (const std::bad_alloc&) {
        if (options.Warm) throw;
        PrintError(subject + "out of memory");
    } catch (const std::system_error& e) {
        PrintError(subject + "could not start a thread or process: " + e.code().message());
    }
    return kExitFailed;
}

int RunCommandLine(const std::vector<std::string>& args, const char* version) {
    Options options;
    std::string error;
    switch (ParseCommandLine(args, options, error)) {
        case ParseOutcome::Help:
            std::fputs(Usage().c_str(), stdout);
            return FinishStandardOutput() ? kExitDone : kExitFailed;
        case ParseOutcome::Version:
            std::printf("lumora %s\n", version);
            return FinishStandardOutput() ? kExitDone : kExitFailed;
        case ParseOutcome::Usage: return UsageError(error);
        case ParseOutcome::Run: break;
    }
    return RunCommand(options);
}

}  // namespace lumora
