#pragma once
// Reading lumora's command line: commands, options in the forms --name value,
// --name=value and -x value, "--" ending the options, strict numbers.

#include "cli/Commands.h"
#include "util/Threads.h"  // ProcessorCount

#include <string>
#include <vector>

namespace lumora {

// What an option's value is; the parser checks it before any command runs.
enum class OptionKind {
    Flag,   // no value
    Text,   // any text, read by the command (a format, a colour, a sheet list)
    Path,   // a file or folder name, not empty
    Real,   // a plain decimal number within [Low, High]
    Count,  // a whole number within [Low, High]
};

struct OptionSpec {
    const char* Name;   // the name options are kept under ("--width", "-o")
    const char* Other;  // the other spelling ("-w", "--output"), or null
    OptionKind Kind;
    const char* Commands;  // the commands that take it, space separated; empty: every command
    const char* Value;     // the value's name in --help
    const char* Default;   // what applies when it is not given, for --help; null: nothing to say
    const char* Help;
    double Low, High;    // bounds of Real and Count values
    const char* Expect;  // what an error says the value must be ("a positive number")
};

// The table of options (parsing and --help read it) and its length.
const OptionSpec* OptionTable(size_t& count);

// The text of --help, made from the table.
const std::string& Usage();

enum class ParseOutcome { Run, Help, Version, Usage };

// Fills `options` from the arguments (without the program name). On Usage,
// `error` holds the one-line reason.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

// Strict numbers: plain decimal notation only (no leading blanks, hex, "nan",
// "inf" or trailing characters), within the bounds given.
bool ParseReal(const std::string& text, double low, double high, double& value);
bool ParseCount(const std::string& text, unsigned long long high, unsigned long long& value);

}  // namespace lumora
