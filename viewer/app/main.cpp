// lumora: loads CGM files through the libmetaread plug-in, as the viewer does,
// and dumps, converts or times what the plug-in made of them.

#include "Commands.h"
#include "PluginHost.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

const char* kUsage =
    "usage: lumora <command> FILE [options]\n"
    "\n"
    "commands:\n"
    "  dump FILE [-o OUT.json] [--arc-fit TOLERANCE] [--bitmaps DIR]\n"
    "      write the drawing model as JSON (standard output by default);\n"
    "      --bitmaps writes every bitmap block as DIR/sheet<N>-<K>.bmp\n"
    "  convert FILE -o OUT.svg|OUT.png|OUT.pdf [--sheet N] [--width W] [--height H] [--dpi D]\n"
    "      draw every sheet (or sheet N, counted from 0)\n"
    "  structure FILE\n"
    "      print the product structure the plug-in gives for FILE\n"
    "  load FILE [--arc-fit TOLERANCE]\n"
    "      load FILE without writing anything; print sheets, primitives,\n"
    "      points, seconds, MB/s and peak resident memory\n"
    "\n"
    "options:\n"
    "  --trace   print the plug-in's trace lines on standard error\n"
    "  --help    this text\n";

// Ties a command word to the function that runs it. Run takes the parsed options and its result
// becomes the exit status of the process. A new command needs a row in the table below and its
// lines in the usage text.
struct CommandEntry {
    const char* Name;
    int (*Run)(const lumora::Options&);
};

const CommandEntry kCommands[] = {
    {"dump", lumora::RunDump},
    {"convert", lumora::RunConvert},
    {"structure", lumora::RunStructure},
    {"load", lumora::RunLoad},
};

// Options that take a value.
const std::set<std::string> kValued = {"-o", "--arc-fit", "--bitmaps", "--sheet", "--width", "--height", "--dpi"};

}  // namespace

// Reads the arguments once from left to right, then looks the command up in kCommands. Mistakes on
// the command line end with status 2 and a message on standard error.
int main(int argc, char** argv) {
    lumora::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--trace") {
            options.Trace = true;
        } else if (kValued.count(a)) {
            // The next argument is taken whatever it looks like: after -o, the word --help is a
            // value and not a request for help. Only an option at the very end lacks one.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumora: %s needs a value\n", a.c_str());
                return 2;
            }
            options.Values[a] = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone dash does not come here: its length is 1, so it counts as a command or file
            // name.
            std::fprintf(stderr, "lumora: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (options.Command.empty()) {
            options.Command = a;
        } else {
            options.Files.push_back(a);
        }
    }
    if (options.Command.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (const auto& c : kCommands) {
        if (options.Command == c.Name) {
            // Checked here for every command, so Run can rely on Files holding exactly one entry.
            if (options.Files.size() != 1) {
                std::fprintf(stderr, "lumora %s: give exactly one FILE\n", c.Name);
                return 2;
            }
            // Has to come before Run, or the trace lines of the command's own work would be lost.
            if (options.Trace) lumora::EnableTraceToStderr();
            return c.Run(options);
        }
    }
    std::fprintf(stderr, "lumora: unknown command %s\n%s", options.Command.c_str(), kUsage);
    return 2;
}
