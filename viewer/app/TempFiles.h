#pragma once
// Temporary files that must not outlive the run: the spooled copy of a stream
// and outputs not yet renamed into place. Each is removed by its owner, and
// by a signal handler when the process is interrupted (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE), so that an interrupted run leaves nothing half-written.

#include <string>

namespace lumora {

// Installs the signal handlers (once per process).
void InstallTempFileCleanup();

// A file made with mkstemp from `pattern` (ending in XXXXXX), registered for
// removal; removed by the destructor unless Keep() was called.
class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // False with errno set when it cannot be made. The file is left open as
    // Descriptor() until Close().
    bool Create(const std::string& pattern);
    int Descriptor() const { return Fd; }
    bool Close();
    const std::string& Path() const { return Name; }
    // Renames the file to `target`; afterwards it is no longer removed.
    // False with errno set on failure.
    bool RenameTo(const std::string& target);
    void Remove();

private:
    std::string Name;
    int Fd = -1;
    int Slot = -1;
};

}  // namespace lumora
