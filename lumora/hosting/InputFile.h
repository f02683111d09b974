#pragma once
// A FILE argument as the host hands it to the plug-in. The host looks at the
// file first: what cannot be opened (missing, a folder, no permission) is a
// failed fetch; standard input ("-"), pipes and devices are read once into a
// file in a private (0700) temporary folder, both removed afterwards,
// because the plug-in opens its file by name several times.

#include "output/TempFiles.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace lumora {

// Streams are copied up to this size; beyond it the input is refused.
constexpr uint64_t kMaxStreamBytes = uint64_t(1) << 30;

class InputFile {
public:
    // False with Reason() set (the system's reason) when the file cannot be
    // read; `streamLimit` bounds what is copied from a stream.
    bool Open(const std::string& argument, uint64_t streamLimit = kMaxStreamBytes);

    // The name in messages: the argument, or "standard input" for "-".
    const std::string& Name() const { return Display; }
    // The file the plug-in reads.
    const std::string& LocalPath() const { return Local; }
    const std::string& Reason() const { return Why; }
    // True for a regular file named by the user (not a spooled copy).
    bool IsPlainFile() const { return Plain; }
    uint64_t Size() const { return Bytes; }
    uint64_t Device() const { return Dev; }
    uint64_t Inode() const { return Ino; }

    // Why the plug-in would find no CGM in the file ("empty file", "not a
    // CGM file"), looking at its first bytes as the plug-in does (through
    // gzip when it is compressed); empty when it looks like CGM.
    std::string NotCgmReason() const;

    // The start of the private folders that process `pid` spools into.
    static std::string SpoolFolderPrefix(pid_t pid);

private:
    bool Spool(int fd, uint64_t limit);
    bool SpoolInto(int fd, int out, uint64_t limit);

    std::string Display, Local, Why;
    bool Plain = false;
    uint64_t Bytes = 0, Dev = 0, Ino = 0;
    RegisteredPath CopyFolder;  // declared first: removed after the file in it
    RegisteredPath Copy;
};

}  // namespace lumora
