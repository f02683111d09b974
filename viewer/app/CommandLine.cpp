/*
 * Turns the argument list into an Options object and holds the usage text, the option table and
 * the number parsers. ParseCommandLine makes one pass over the arguments, looking each option up
 * in kOptions, and only afterwards checks what depends on the whole line: help and version,
 * whether each option suits the command, and the number of files. Misspelt commands and options go
 * through an edit distance search for a hint. Values stay as text under the table's spelling of
 * the option. RunBatchConvert relies on that spelling when it asks for -j, and on ProcessorCount
 * when -j is absent.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace lumora {

// Written by hand, not built from kOptions: a change to an option or to the commands that take it
// has to be made in both places.
const char* const kUsage =
    "usage: lumora <command> FILE [options]\n"
    "\n"
    "commands:\n"
    "  dump FILE [-o OUT.json|-] [--arc-fit TOLERANCE] [--bitmaps DIR]\n"
    "      write the drawing model as JSON (standard output by default);\n"
    "      --bitmaps writes every bitmap block as DIR/sheet<N>-<K>.bmp\n"
    "  convert FILE -o OUT.png|OUT.svg|OUT.pdf|- [--format png|svg|pdf] [options]\n"
    "      draw every sheet (or --sheet N, counted from 0); several sheets go to\n"
    "      OUT-<N>.png/.svg (N zero-padded) or to the pages of one PDF; -o - writes\n"
    "      to standard output (needs --format; one sheet, or any number in a PDF)\n"
    "  convert FILE... --out-dir DIR [--format F] [-j N] [--recursive] [options]\n"
    "      convert every file into DIR as <name>.<format> (default png), N at a time\n"
    "      (default: one per processor); folders are searched for *.cgm and *.cgm.gz\n"
    "      with --recursive\n"
    "  structure FILE\n"
    "      print the product structure the plug-in gives for FILE\n"
    "  load FILE [--arc-fit TOLERANCE]\n"
    "      load FILE without writing anything; print sheets, primitives,\n"
    "      points, seconds, MB/s and peak resident memory\n"
    "\n"
    "drawing options (convert):\n"
    "  --sheet N              only sheet N (not with --out-dir)\n"
    "  --width W, --height H  page size in pixels (PNG) or points (SVG, PDF)\n"
    "  --dpi D                PNG only: pixels per inch; files with metric scaling\n"
    "                         are drawn at true size, others 1024*D/96 pixels long\n"
    "  --background COLOUR    #rrggbb, #rgb, white or black for the file's own;\n"
    "                         none: a transparent PNG, no page rectangle in SVG/PDF\n"
    "  --arc-fit TOLERANCE    fit arcs to polylines (dump, load and convert)\n"
    "\n"
    "FILE may be - for standard input; a pipe or device is read once the same way.\n"
    "\n"
    "options:\n"
    "  --trace     print the plug-in's trace lines on standard error\n"
    "  --strict    a damaged file (the drawing stops early, unknown elements)\n"
    "              fails instead of giving a warning\n"
    "  --quiet     no warnings, progress lines or summary (errors still show)\n"
    "  --version   the version of lumora\n"
    "  --help      this text\n"
    "  --          ends the options: every later argument is a FILE\n"
    "  --name=value works as well as --name value; -o and -j are also --output\n"
    "  and --jobs\n"
    "\n"
    "exit status: 0 done, 1 a file failed (could not be read, loaded or written),\n"
    "2 the command line is wrong\n";

namespace {

struct OptionSpec {
    const char* Name;
    bool Valued;
    const char* Commands;  // the commands that take it, space separated; empty: every command
};

// Name is the key under which a value lands in Options::Values, so it must match the strings
// passed to Has, Get and Number. An entry without a value also needs its own branch in
// ParseCommandLine; otherwise it is stored in Values with an empty string.
const OptionSpec kOptions[] = {
    {"--trace", false, ""},
    {"--strict", false, ""},
    {"--quiet", false, ""},
    {"--help", false, ""},
    {"--version", false, ""},
    {"-o", true, "dump convert"},
    {"--arc-fit", true, "dump convert load"},
    {"--bitmaps", true, "dump"},
    {"--format", true, "convert"},
    {"--sheet", true, "convert"},
    {"--width", true, "convert"},
    {"--height", true, "convert"},
    {"--dpi", true, "convert"},
    {"--background", true, "convert"},
    {"--out-dir", true, "convert"},
    {"-j", true, "convert"},
    {"--recursive", false, "convert"},
};

const char* const kCommandNames[] = {"dump", "convert", "structure", "load"};

// Other spellings are mapped to the table's name first, so --jobs and -j give the same entry. The
// pointer leads into the static table and stays valid; null means the option is unknown.
const OptionSpec* FindOption(const std::string& name) {
    std::string n = name == "-h" ? "--help" : name == "--output" ? "-o" : name == "--jobs" ? "-j" : name;
    for (const auto& o : kOptions)
        if (n == o.Name) return &o;
    return nullptr;
}

// Both the list and the command are padded with spaces so that only whole words match.
bool AppliesTo(const OptionSpec& o, const std::string& command) {
    std::string list = std::string(" ") + o.Commands + " ";
    return !*o.Commands || list.find(" " + command + " ") != std::string::npos;
}

// Levenshtein distance with a single row: before pass i, row[j] is the cost of turning the first
// i-1 characters of a into the first j of b. A swap of two letters counts as two edits, so "laod"
// is 2 away from "load".
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten: it is the diagonal neighbour of the next column.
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
    // One more than the largest distance accepted. The comparison below is strict, so a tie keeps
    // the earlier name: -x is 1 away from both -o and -j, and -o is suggested.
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

// Only the table's spellings, so --job gets no hint towards --jobs.
std::vector<std::string> OptionNames() {
    std::vector<std::string> names;
    for (const auto& o : kOptions) names.push_back(o.Name);
    return names;
}

bool IsCommand(const std::string& name) {
    for (const char* c : kCommandNames)
        if (name == c) return true;
    return false;
}

}  // namespace

int UsageError(const std::string& message) {
    std::fprintf(stderr, "lumora: %s\ntry lumora --help\n", message.c_str());
    return kExitUsage;
}

// Expects fresh options: a Command already set would make the first plain argument a file. On a
// Usage outcome error holds the message, and options may be partly filled.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error) {
    bool help = false, version = false, optionsEnded = false;
    std::vector<std::pair<const OptionSpec*, std::string>> given;  // checked against the command at the end
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and so counts as a file, standard input.
        bool isOption = !optionsEnded && a.size() > 1 && a[0] == '-';
        if (!isOption) {
            if (options.Command.empty()) {
                if (!IsCommand(a)) {
                    error = "unknown command " + a + Suggestion(a, kCommandNames);
                    return ParseOutcome::Usage;
                }
                options.Command = a;
            } else {
                options.Files.push_back(a);
            }
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a, value;
        bool attached = false;
        if (a.compare(0, 2, "--") == 0) {
            // Split at the first '=', so --out-dir=a=b gives the value "a=b". An empty value, as
            // in --format=, still counts as given.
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
            error = "unknown option " + name + Suggestion(name, OptionNames());
            return ParseOutcome::Usage;
        }
        if (!spec->Valued && attached) {
            error = std::string(spec->Name) + " takes no value";
            return ParseOutcome::Usage;
        }
        if (spec->Valued && !attached) {
            if (i + 1 >= args.size()) {
                error = std::string(spec->Name) + " needs a value";
                return ParseOutcome::Usage;
            }
            // The next argument is taken whatever it looks like, so "--arc-fit -1" works and "-o
            // -" names standard output.
            value = args[++i];
        }
        std::string n = spec->Name;
        if (n == "--help")
            help = true;
        else if (n == "--version")
            version = true;
        else if (n == "--trace")
            options.Trace = true;
        else if (n == "--strict")
            options.Strict = true;
        else if (n == "--quiet")
            options.Quiet = true;
        else if (n == "--recursive")
            options.Recursive = true;
        else
            options.Values[n] = value;
        given.emplace_back(spec, a);
    }
    // Tested before the command and file checks, so "lumora --help" needs neither. An error met
    // during the pass, such as an unknown option, still comes first.
    if (help) return ParseOutcome::Help;
    if (version) return ParseOutcome::Version;
    if (options.Command.empty()) {
        error = "give a command: dump, convert, structure or load";
        return ParseOutcome::Usage;
    }
    // Done after the pass because options may precede the command, as in "--sheet 2 convert FILE".
    for (const auto& g : given) {
        if (!AppliesTo(*g.first, options.Command)) {
            error = std::string(g.first->Name) + " does not apply to " + options.Command;
            return ParseOutcome::Usage;
        }
    }
    if (options.Files.empty()) {
        error = options.Command + " needs a FILE";
        return ParseOutcome::Usage;
    }
    bool batch = options.Command == "convert" && options.Has("--out-dir");
    if (options.Files.size() > 1 && !batch) {
        error = options.Command == "convert" ? "several files need --out-dir DIR" : options.Command + " takes one FILE";
        return ParseOutcome::Usage;
    }
    if (options.Has("--arc-fit")) {
        // Only tests the text; t is dropped and Values keeps the string.
        double t;
        if (!ParseReal(options.Get("--arc-fit"), -1e30, 1e30, t)) {
            error = "--arc-fit takes a number, not '" + options.Get("--arc-fit") + "'";
            return ParseOutcome::Usage;
        }
    }
    return ParseOutcome::Run;
}

// The text is checked by hand before strtod sees it, because strtod would also take leading
// blanks, hexadecimal, "inf" and "nan", and ignore trailing characters. value is written only on
// success.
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
    // Digits on both sides of the point are counted together: "5." and ".5" pass, "." does not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    if (i != n) return false;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would reject a
    // good number.
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(v) || v < low || v > high) return false;
    value = v;
    return true;
}

bool ParseCount(const std::string& text, unsigned long long high, unsigned long long& value) {
    // Nineteen digits are at most 10^19 - 1, below 2^64 - 1 (about 1.8 * 10^19), so the sum cannot
    // overflow. Leading zeros count towards the length.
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

// The affinity mask comes first, so a process restricted to 2 of 8 processors gets 2. The result
// is at least 1: as a worker limit of 0, it would leave RunBatchConvert looping without starting a
// child.
unsigned ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace lumora
