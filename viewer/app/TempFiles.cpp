/*
 * Creates temporary files that are removed when their object is destroyed or when a handled signal
 * ends the process. Each TempFile enters its path in a fixed table, which the signal handler
 * walks; RenameTo and Remove free the entry. The handler works only after InstallTempFileCleanup
 * has been called.
 */
#include "TempFiles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// Paths the signal handler removes; a slot is in use while its first byte is
// not zero. Fixed storage: the handler may only touch what needs no allocation.
constexpr int kSlots = 256;
char Registered[kSlots][PATH_MAX];
volatile sig_atomic_t InUse[kSlots];

void RemoveAll(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (InUse[i]) unlink(Registered[i]);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so its parent sees the true cause.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// Returns -1 for a path that is too long or a full table; such a file is still removed by Remove,
// but not by the signal handler.
int Register(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!InUse[i]) {
            // The path goes in before the flag, so a slot marked in use holds a complete path.
            std::memcpy(Registered[i], path.c_str(), path.size() + 1);
            InUse[i] = 1;
            return i;
        }
    }
    return -1;
}

void Unregister(int slot) {
    if (slot >= 0) InUse[slot] = 0;
}

}  // namespace

void InstallTempFileCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction action {};
        action.sa_handler = RemoveAll;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
}

TempFile::~TempFile() { Remove(); }

// Drops any earlier file first. The pattern must end in XXXXXX, which mkstemp replaces in name.
bool TempFile::Create(const std::string& pattern) {
    Remove();
    std::string name = pattern;
    // Signals are held while the file exists unregistered.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    int fd = mkstemp(&name[0]);
    int saved = errno;
    if (fd >= 0) {
        Name = name;
        Fd = fd;
        Slot = Register(Name);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // Callers report errno, so the value left by mkstemp is restored after the later calls.
    errno = saved;
    return fd >= 0;
}

bool TempFile::Close() {
    if (Fd < 0) return true;
    int rc = close(Fd);
    Fd = -1;
    return rc == 0;
}

// On failure the name and its slot are kept, so the file can still be removed.
bool TempFile::RenameTo(const std::string& target) {
    Close();
    if (Name.empty()) {
        errno = ENOENT;
        return false;
    }
    if (rename(Name.c_str(), target.c_str()) != 0) return false;
    Unregister(Slot);
    Slot = -1;
    Name.clear();
    return true;
}

// May be called repeatedly: with no name and no slot it does nothing.
void TempFile::Remove() {
    Close();
    if (!Name.empty()) unlink(Name.c_str());
    Unregister(Slot);
    Slot = -1;
    Name.clear();
}

}  // namespace lumora
