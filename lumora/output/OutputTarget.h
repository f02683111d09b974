#pragma once
// Where an output goes, by what the name is:
// - a regular file (new or existing) is written to an unnamed temporary file
//   in its folder and put in place by a rename when complete: whole or not at
//   all, with the existing file's permission bits; an existing file this user
//   may not write is refused;
// - a symbolic link is followed: its target is replaced, the link stays;
// - a character device, FIFO or socket is opened and written in place, never
//   renamed over; a block device is refused;
// - "-" is standard output, written in place.
// Every writer writes through Descriptor(); nothing is reopened by name.

#include "output/TempFiles.h"
#include "util/Files.h"  // WriteAll, MakeFolders

#include <cstddef>
#include <string>

namespace lumora {

class OutputTarget {
public:
    OutputTarget() = default;
    ~OutputTarget() { Abandon(); }
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Decides where `path` goes and opens it (a temporary file in its folder,
    // or the device itself), so that the folder is known to take the output
    // before anything is loaded. False with `reason` (the system's reason).
    bool Prepare(const std::string& path, std::string& reason);
    // Opens a device, pipe or socket (after the load: a pipe's open waits
    // for its reader); nothing to do for the others.
    bool Open(std::string& reason);
    // Where the writer writes (after Open).
    int Descriptor() const { return Fd; }
    // The name in messages.
    const std::string& Name() const { return Display; }
    // True when the output is written as it goes (standard output, a device,
    // a pipe): it takes one stream of bytes, and a failure cannot be undone.
    bool InPlace() const { return Kind != Replace; }
    // Puts the complete file in place (flushed to the disk first). False with
    // `reason` when it cannot be; the old file is then untouched.
    bool Commit(std::string& reason);
    // Flushes the complete file to the disk and closes its descriptor, the
    // file kept under its temporary name (removed on a signal, by Abandon, or
    // renamed by Commit): many outputs written in turn hold no descriptor
    // each until they are all put in place. A device or standard output
    // stays open.
    bool Park(std::string& reason);
    // Drops what was written (a device keeps what it received).
    void Abandon();

private:
    enum TargetKind { Replace, Device, StandardOutput };
    bool MakeTemporary(std::string& reason);

    std::string Target, Folder, Display;
    TargetKind Kind = Replace;
    int Fd = -1;
    unsigned Mode = 0;
    bool KeepOwner = false;
    unsigned Owner = 0, Group = 0;
    bool Unnamed = false;   // an O_TMPFILE file, linked in on Commit or Park
    bool Parked = false;    // complete under its temporary name, closed
    bool Truncate = false;  // a file reached through a link with no path (/proc/self/fd/N)
    RegisteredPath Temp;    // the temporary's name while it has one
};

// True when `path` names an existing file that is the input file (device,
// inode).
bool IsSameFile(const std::string& path, unsigned long long device, unsigned long long inode);

}  // namespace lumora
