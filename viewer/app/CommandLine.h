#pragma once
// Reading lumora's command line: commands, options in the forms --name value,
// --name=value and -x value, "--" ending the options, strict numbers.

#include "Commands.h"

#include <string>
#include <vector>

namespace lumora {

extern const char* const kUsage;

enum class ParseOutcome { Run, Help, Version, Usage };

// Fills `options` from the arguments (without the program name). On Usage,
// `error` holds the one-line reason.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

// Strict numbers: plain decimal notation only (no leading blanks, hex, "nan",
// "inf" or trailing characters), within the bounds given.
bool ParseReal(const std::string& text, double low, double high, double& value);
bool ParseCount(const std::string& text, unsigned long long high, unsigned long long& value);

// Number of processors this process may run on.
unsigned ProcessorCount();

}  // namespace lumora
