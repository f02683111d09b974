#include "cli/CommandLine.h"
#include "pool/JobResult.h"
#include "util/Quoting.h"
#include "lm2d/DrawingData.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace lumora {

namespace {

const char* const kUsageHead =
    "usage: lumora <command> FILE [options]\n"
    "\n"
    "commands:\n";

const char* const kOptionsHead =
    "\n"
    "FILE may be - for standard input; a pipe or device is read once the same way.\n"
    "\n"
    "where an output goes: a file is replaced whole once complete (its mode kept;\n"
    "refused when you may not write it); a symbolic link's target is replaced and\n"
    "the link stays; a device, pipe or socket, and - (standard output), is written\n"
    "in place; a failure or an interruption leaves no temporary file behind.\n"
    "\n"
    "options (those in brackets apply to the commands named):\n";

const char* const kExitText =
    "\n"
    "--name=value works as well as --name value; -- ends the options.\n"
    "exit status: 0 done, 1 a file failed (could not be read, loaded or written),\n"
    "2 the command line is wrong\n";

// Every option: parsing, the checks of its value and --help read this table.
const OptionSpec kOptions[] = {
    // name, other name, kind, commands, value, default, help, low, high, what the value must be
    {"-o", "--output", OptionKind::Path, "dump convert", "OUT", nullptr,
     "the output file; - is standard output (dump's default; convert needs --format with it)", 0, 0, "a file name"},
    {"--format", nullptr, OptionKind::Text, "convert", "F", "OUT's extension; png with --out-dir",
     "png, svg or pdf; json: one sheet's labels and page map", 0, 0, "png, svg, pdf or json"},
    {"--sheet", nullptr, OptionKind::Count, "convert", "N", "every sheet", "only sheet N", 0,
     lm2d::DrawingData::kMaxSheets - 1, "a sheet number counted from 0"},
    {"--sheets", nullptr, OptionKind::Text, "convert", "LIST", "every sheet",
     "the sheets of LIST: numbers and ranges A-B (A- to the last), comma separated", 0, 0,
     "sheet numbers and ranges like 0-3,7"},
    {"--width", "-w", OptionKind::Real, "convert", "W", nullptr, "page width in pixels (PNG) or points (SVG, PDF)",
     1e-6, 1e7, "a positive number up to 10000000"},
    {"--height", "-h", OptionKind::Real, "convert", "H", nullptr,
     "page height; with --width the drawing is fitted inside, its aspect kept", 1e-6, 1e7,
     "a positive number up to 10000000"},
    {"--stretch", nullptr, OptionKind::Flag, "convert", nullptr, nullptr,
     "with --width and --height: the drawing fills the page, its aspect not kept", 0, 0, nullptr},
    {"--zoom", "-z", OptionKind::Real, "convert", "F", "1", "F times the size chosen without --width or --height", 1e-6,
     1e4, "a positive number up to 10000"},
    {"--dpi", nullptr, OptionKind::Real, "convert", "D", nullptr,
     "PNG: pixels per inch, stored in the file; files with metric scaling are drawn at true size, others "
     "1024*D/96 pixels long",
     1e-6, 1e7, "a positive number up to 10000000"},
    {"--background", nullptr, OptionKind::Text, "convert", "COLOUR", "the file's own",
     "a CSS colour name, #rgb, #rrggbb, #rrggbbaa, or transparent (or none): a PNG with alpha, no page "
     "rectangle in SVG or PDF",
     0, 0, "a colour"},
    {"--out-dir", nullptr, OptionKind::Path, "convert", "DIR", nullptr,
     "convert every FILE into DIR as <name>.<format>; several sheets as <name>-<N>.<format>", 0, 0, "a folder"},
    {"-j", "--jobs", OptionKind::Count, "convert serve", "N", "one per processor",
     "with --out-dir: N files at a time; serve: N worker processes for cards", 1, 1024,
     "a number of workers from 1 to 1024"},
    {"--port", nullptr, OptionKind::Count, "serve", "N", "8632", "the TCP port to listen on (0: any free port)", 0,
     65535, "a port number from 0 to 65535"},
    {"--bind", nullptr, OptionKind::Text, "serve", "ADDR", "127.0.0.1",
     "the address to listen on; any other than a loopback address is reachable from other machines", 0, 0,
     "an IP address"},
    {"--cache", nullptr, OptionKind::Path, "serve", "DIR", "$XDG_CACHE_HOME/lumora or ~/.cache/lumora",
     "where thumbnails, drawings and dropped files are kept", 0, 0, "a folder"},
    {"--json", nullptr, OptionKind::Flag, "objects", nullptr, nullptr,
     "one JSON object per line instead of tab-separated columns", 0, 0, nullptr},
    {"--cache-size", nullptr, OptionKind::Count, "serve", "MIB", "2048",
     "the most the cache's pictures and facts may take; the least recently used go first", 16, 1048576,
     "a number of MiB from 16 to 1048576"},
    {"--host", nullptr, OptionKind::Text, "serve", "NAMES", nullptr,
     "with --bind: the names, comma separated, by which other machines reach this one (its addresses are known)", 0, 0,
     "names"},
    {"--recursive", nullptr, OptionKind::Flag, "convert", nullptr, nullptr,
     "with --out-dir: folders are searched for *.cgm and *.cgm.gz", 0, 0, nullptr},
    {"--update", nullptr, OptionKind::Flag, "convert", nullptr, nullptr,
     "with --out-dir: skip the files whose outputs exist and are newer than the file (a rerun continues an "
     "interrupted one)",
     0, 0, nullptr},
    {"--report", nullptr, OptionKind::Path, "convert", "FILE", nullptr,
     "with --out-dir: write one JSON line per file to FILE as each finishes (path, status, outputs, sheets, "
     "warnings, seconds, bytes)",
     0, 0, "a file name"},
    {"--shard", nullptr, OptionKind::Text, "convert", "K/N", nullptr,
     "with --out-dir: convert only the files whose relative path hashes to share K of N (K from 1 to N, as split -n "
     "l/K/N), so that "
     "N machines share one archive",
     0, 0, "K/N with K from 1 to N"},
    {"--timeout", nullptr, OptionKind::Real, "convert", "S", "600",
     "with --out-dir: a file that takes longer than S seconds fails, its worker is replaced", 1e-3, 1e7,
     "a number of seconds from 0.001 to 10000000"},
    {"--max-memory", nullptr, OptionKind::Text, "convert", "SIZE",
     "three quarters of the memory shared among the workers, at least 512M",
     "with --out-dir: a worker that uses more memory fails its file and is replaced; SIZE in bytes or with K, M, "
     "G or T",
     0, 0, "a size like 800M or 2G"},
    {"--print-outputs", nullptr, OptionKind::Flag, "convert", nullptr, nullptr,
     "print every file written on standard output, one a line: the number of sheets in it, a tab, its name "
     "(quoted as in messages when it holds a newline or bytes that are not UTF-8)",
     0, 0, nullptr},
    {"--arc-fit", nullptr, OptionKind::Real, "dump convert load", "TOLERANCE", nullptr,
     "fit arcs to polylines within TOLERANCE drawing units", 1e-30, 1e30, "a positive number"},
    {"--bitmaps", nullptr, OptionKind::Path, "dump", "DIR", nullptr,
     "write every bitmap block as DIR/sheet<N>-<K>.bmp (DIR is made)", 0, 0, "a folder"},
    {"--trace", nullptr, OptionKind::Flag, "", nullptr, nullptr, "print the plug-in's trace lines on standard error", 0,
     0, nullptr},
    {"--strict", nullptr, OptionKind::Flag, "", nullptr, nullptr,
     "a damaged file (the drawing stops early, unknown elements) fails instead of giving a warning", 0, 0, nullptr},
    {"--quiet", nullptr, OptionKind::Flag, "", nullptr, nullptr,
     "no warnings, progress lines or summary (errors still show)", 0, 0, nullptr},
    {"--version", nullptr, OptionKind::Flag, "", nullptr, nullptr, "the version of lumora", 0, 0, nullptr},
    {"--help", nullptr, OptionKind::Flag, "", nullptr, nullptr, "this text", 0, 0, nullptr},
};

// Appends `text` wrapped at 79 columns; continuation lines start at `indent`.
void Wrap(std::string& out, size_t column, const std::string& text, size_t indent) {
    size_t at = 0;
    while (at < text.size()) {
        size_t room = column < 79 ? 79 - column : 1;
        size_t end = text.size();
        if (text.size() - at > room) {
            end = text.rfind(' ', at + room);
            if (end == std::string::npos || end <= at) end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
        }
        out.append(text, at, end - at);
        at = end < text.size() ? end + 1 : end;
        if (at < text.size()) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        }
    }
}

// The commands' lines: each synopsis, and what it does indented below it.
std::string CommandsText() {
    std::string out;
    size_t count = 0;
    const CommandSpec* commands = CommandTable(count);
    for (size_t i = 0; i < count; ++i) {
        for (const auto& form : commands[i].Forms) {
            if (!form.Synopsis) continue;
            out += std::string("  ") + form.Synopsis + "\n";
            std::string help = form.Help;
            for (size_t at = 0; at < help.size();) {
                size_t end = help.find('\n', at);
                if (end == std::string::npos) end = help.size();
                out += "      " + help.substr(at, end - at) + "\n";
                at = end + 1;
            }
        }
    }
    return out;
}

std::string MakeUsage() {
    std::string out = std::string(kUsageHead) + CommandsText() + kOptionsHead;
    const size_t helpColumn = 26;
    for (const auto& o : kOptions) {
        std::string left = "  ";
        if (o.Other && o.Other[1] != '-')
            left += std::string(o.Other) + ", " + o.Name;
        else if (o.Other)
            left += std::string(o.Name) + ", " + o.Other;
        else
            left += o.Name;
        if (o.Value) left += std::string(" ") + o.Value;
        std::string help = o.Help;
        if (o.Default) help += " (default: " + std::string(o.Default) + ")";
        std::string commands = o.Commands;
        if (!commands.empty()) help += " [" + commands + "]";
        out += left;
        size_t column = left.size();
        if (column + 1 >= helpColumn) {
            out += "\n";
            column = 0;
        }
        out += std::string(helpColumn - column, ' ');
        Wrap(out, helpColumn, help, helpColumn);
        out += "\n";
    }
    out += kExitText;
    return out;
}

std::vector<std::string> CommandNames() {
    size_t count = 0;
    const CommandSpec* commands = CommandTable(count);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(commands[i].Name);
    return names;
}

const OptionSpec* FindOption(const std::string& name) {
    for (const auto& o : kOptions)
        if (name == o.Name || (o.Other && name == o.Other)) return &o;
    return nullptr;
}

bool AppliesTo(const OptionSpec& o, const std::string& command) {
    std::string list = std::string(" ") + o.Commands + " ";
    return !*o.Commands || list.find(" " + command + " ") != std::string::npos;
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean X?)" for the closest name within two edits.
template <class Names>
std::string Suggestion(const std::string& typed, const Names& names) {
    std::string best;
    size_t bestDistance = 3;
    for (const auto& n : names) {
        size_t d = EditDistance(typed, n);
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    return best.empty() ? std::string() : " (did you mean " + best + "?)";
}

std::vector<std::string> OptionNames() {
    std::vector<std::string> names;
    for (const auto& o : kOptions) {
        names.push_back(o.Name);
        if (o.Other) names.push_back(o.Other);
    }
    return names;
}

// Checks a value against its option's kind; keeps the number when it is one.
bool CheckValue(const OptionSpec& o, const std::string& value, Options& options, std::string& error) {
    bool ok = true;
    if (o.Kind == OptionKind::Path) {
        ok = !value.empty();
    } else if (o.Kind == OptionKind::Real) {
        double v = 0;
        ok = ParseReal(value, o.Low, o.High, v);
        if (ok) options.Numbers[o.Name] = v;
    } else if (o.Kind == OptionKind::Count) {
        unsigned long long v = 0;
        ok = ParseCount(value, static_cast<unsigned long long>(o.High), v) && static_cast<double>(v) >= o.Low;
        if (ok) options.Numbers[o.Name] = static_cast<double>(v);
    }
    if (!ok) error = std::string(o.Name) + " takes " + o.Expect + ", not '" + QuoteName(value) + "'";
    return ok;
}

// What the arguments read so far asked for, beside the options.
struct ParseState {
    bool Help = false, Version = false, OptionsEnded = false;
    std::vector<const OptionSpec*> Given;  // checked against the command at the end
};

// Keeps an option and its value in `options` (or `state`).
bool KeepOption(const OptionSpec& spec, const std::string& value, Options& options, ParseState& state,
                std::string& error) {
    std::string n = spec.Name;
    if (n == "--help")
        state.Help = true;
    else if (n == "--version")
        state.Version = true;
    else if (n == "--trace")
        options.Trace = true;
    else if (n == "--strict")
        options.Strict = true;
    else if (n == "--quiet")
        options.Quiet = true;
    else if (n == "--recursive")
        options.Recursive = true;
    else if (spec.Kind == OptionKind::Flag)
        options.Values[n] = std::string();
    else if (!CheckValue(spec, value, options, error))
        return false;
    else
        options.Values[n] = value;
    state.Given.push_back(&spec);
    return true;
}

// Reads the option args[i] in any of its forms (--name value, --name=value,
// -x value, -xvalue), moving `i` past a separate value.
bool ReadOption(const std::vector<std::string>& args, size_t& i, Options& options, ParseState& state,
                std::string& error) {
    const std::string& a = args[i];
    std::string name = a, value;
    bool attached = false;
    if (a.compare(0, 2, "--") == 0) {
        size_t eq = a.find('=');
        if (eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            attached = true;
        }
    } else if (a.size() > 2) {  // -j4, -oOUT
        name = a.substr(0, 2);
        value = a.substr(2);
        attached = true;
    }
    const OptionSpec* spec = FindOption(name);
    if (!spec) {
        error = "unknown option " + QuoteName(name) + Suggestion(name, OptionNames());
        return false;
    }
    bool valued = spec->Kind != OptionKind::Flag;
    if (!valued && attached) {
        error = std::string(spec->Name) + " takes no value";
        return false;
    }
    if (valued && !attached) {
        if (i + 1 >= args.size()) {
            error = std::string(spec->Name) + " needs a value";
            return false;
        }
        value = args[++i];
    }
    return KeepOption(*spec, value, options, state, error);
}

// "dump, convert, ... or serve"
std::string CommandList() {
    std::vector<std::string> names = CommandNames();
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// The checks once every argument is read: a command, options that apply to
// it, and the files it takes.
bool CheckCommand(Options& options, const ParseState& state, std::string& error) {
    if (options.Command.empty()) {
        error = "give a command: " + CommandList();
        return false;
    }
    for (const OptionSpec* given : state.Given) {
        if (!AppliesTo(*given, options.Command)) {
            error = std::string(given->Name) + " does not apply to " + options.Command;
            return false;
        }
    }
    if (options.Command == "serve") {
        if (options.Files.empty()) options.Files.push_back(".");
        return true;
    }
    if (options.Files.empty()) {
        error = options.Command + " needs a FILE";
        return false;
    }
    bool batch = options.Command == "convert" && options.Has("--out-dir");
    if (options.Files.size() > 1 && !batch) {
        error = options.Command == "convert" ? "several files need --out-dir DIR" : options.Command + " takes one FILE";
        return false;
    }
    return true;
}

}  // namespace

const std::string& Usage() {
    static const std::string text = MakeUsage();
    return text;
}

const OptionSpec* OptionTable(size_t& count) {
    count = sizeof kOptions / sizeof kOptions[0];
    return kOptions;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "lumora: %s\ntry lumora --help\n", message.c_str());
    NoteError(message);
    return kExitUsage;
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error) {
    ParseState state;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool isOption = !state.OptionsEnded && a.size() > 1 && a[0] == '-';
        if (isOption && a == "--") {
            state.OptionsEnded = true;
        } else if (isOption) {
            if (!ReadOption(args, i, options, state, error)) return ParseOutcome::Usage;
        } else if (!options.Command.empty()) {
            options.Files.push_back(a);
        } else if (FindCommand(a)) {
            options.Command = a;
        } else {
            error = "unknown command " + QuoteName(a) + Suggestion(a, CommandNames());
            return ParseOutcome::Usage;
        }
    }
    if (state.Help) return ParseOutcome::Help;
    if (state.Version) return ParseOutcome::Version;
    return CheckCommand(options, state, error) ? ParseOutcome::Run : ParseOutcome::Usage;
}

bool ParseReal(const std::string& text, double low, double high, double& value) {
    // [+-]digits[.digits][(e|E)[+-]digits], or with digits only after the point.
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    if (i != n) return false;
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(v) || v < low || v > high) return false;
    value = v;
    return true;
}

bool ParseCount(const std::string& text, unsigned long long high, unsigned long long& value) {
    if (text.empty() || text.size() > 19) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > high) return false;
    value = v;
    return true;
}

}  // namespace lumora
