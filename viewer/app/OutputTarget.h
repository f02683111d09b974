#pragma once
// An output file written whole or not at all: it is written under a temporary
// name in its own folder (so the folder is known to take it before anything
// is loaded) and renamed into place when complete. "-" is standard output:
// the output is made in a temporary file and copied there when complete.

#include "TempFiles.h"

#include <string>

namespace lumora {

class OutputTarget {
public:
    // Makes the temporary file for `path`. False with `reason` (the system's
    // reason) when it cannot be made.
    bool Prepare(const std::string& path, std::string& reason);
    // Where the writer writes.
    const std::string& WritePath() const { return Temp.Path(); }
    // The name in messages.
    const std::string& Name() const { return Display; }
    // Moves the complete file into place (or copies it to standard output).
    bool Commit(std::string& reason);
    // Removes what was written.
    void Abandon() { Temp.Remove(); }

private:
    std::string Target, Display;
    bool ToStandardOutput = false;
    TempFile Temp;
};

// True when `path` names an existing file that is the input file (device,
// inode).
bool IsSameFile(const std::string& path, unsigned long long device, unsigned long long inode);

}  // namespace lumora
