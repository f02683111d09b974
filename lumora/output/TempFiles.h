#pragma once
// Signals, and the temporary names that must not outlive the run.
//
// SIGINT, SIGTERM and SIGHUP remove every registered name and end the
// process by the same signal, so that an interrupted run leaves nothing
// half-written; a signal ignored when lumora started (nohup, trap '') stays
// ignored. SIGPIPE is ignored: a closed pipe is a write error (EPIPE) that
// the command reports, not a silent death.
//
// Temporary names are short (".lm<pid>-<6 characters>") so that they never
// make a legal output name too long, and carry the process id so that a
// batch's parent can remove what a worker that died left behind.

#include "util/Threads.h"  // SignalsHeld

#include <csignal>
#include <string>
#include <sys/types.h>

namespace lumora {

// Installs the handlers that remove the registered names (once per process;
// again in a forked worker, whose parent caught the signals differently).
void InstallTempFileCleanup();

// For a batch's parent: the signals only note themselves (StopSignal()) and
// interrupt a wait; the parent stops its workers and ends itself.
void CatchStopSignals();
// The first stop signal received since CatchStopSignals(); 0 for none.
int StopSignal();
// SIGINT, SIGTERM or SIGHUP: the signals that stop a run.
inline bool IsStopSignal(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }
// Ends the process by `signal` with its default action.
[[noreturn]] void DieBySignal(int signal);

// The start of the temporary names of process `pid` in an output's folder.
std::string TempNamePrefix(pid_t pid);
// A fresh temporary name for this process: TempNamePrefix(getpid()) and six
// random characters.
std::string NewTempName();
// Removes the names starting with TempNamePrefix(pid) from `folder` (for a
// worker that died before removing its own).
void RemoveTempNamesOf(pid_t pid, const std::string& folder);

// A path registered for removal on a signal while the object holds it: a
// file, or a folder removed after the file registered in it.
class RegisteredPath {
public:
    RegisteredPath() = default;
    ~RegisteredPath() { Remove(); }
    RegisteredPath(const RegisteredPath&) = delete;
    RegisteredPath& operator=(const RegisteredPath&) = delete;

    void Hold(const std::string& path, bool folder = false);
    // Stops holding the path without removing it (it was renamed away).
    void Release();
    // Removes the path (unlink or rmdir) and stops holding it.
    void Remove();
    const std::string& Path() const { return Name; }
    bool Held() const { return Node != nullptr; }

private:
    std::string Name;
    bool IsFolder = false;
    void* Node = nullptr;
};

}  // namespace lumora
