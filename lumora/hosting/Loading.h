#pragma once
// Opening the plug-in and loading one file, as every command does: the host
// checks the file, hands it to the plug-in, and prints one line
// "lumora: FILE: reason (the plug-in's message)" when the load fails, or a
// warning when the file is damaged.

#include "cli/Commands.h"
#include "hosting/Damage.h"
#include "hosting/InputFile.h"
#include "hosting/PluginHost.h"

namespace lumora {

struct LoadedFile {
    InputFile Input;
    LoadResult Result;
    DamageReport Damage;
    double Seconds = 0.0;     // wall clock of the plug-in's load alone
    double CpuSeconds = 0.0;  // processor time of the same
};

// Loads `argument` with the arc-fitting settings of the options. Returns
// kExitDone, or kExitFailed after printing why (a damaged file fails only
// with --strict).
int LoadForCommand(const Options& options, const std::string& argument, PluginHost& host, LoadedFile& loaded);

// What `structure` checks before asking the plug-in: the file can be read
// and looks like CGM. Prints the reason and returns kExitFailed if not.
int CheckReadableCgm(const std::string& argument, InputFile& input);

// Prints "lumora: <message>" on standard error, and notes it as the job's
// error (JobResult.h).
void PrintError(const std::string& message);
// Prints "lumora: <name>: <reason>" on standard error, noted as above.
void PrintFileError(const std::string& name, const std::string& reason);
// Prints "lumora: <name>: warning: <reason>" unless `quiet`, and notes it as
// a warning of the job either way.
void PrintFileWarning(const std::string& name, const std::string& reason, bool quiet);

// Flushes standard output; false (with the reason printed) when what was
// written to it did not all arrive. `writeErrno`: errno after the writing,
// the reason when the flush itself tells none.
bool FinishStandardOutput(int writeErrno = 0);

}  // namespace lumora
