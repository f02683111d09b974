#include "output/TempFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace lumora {

namespace {

// The registered paths: a list the signal handler walks. A node is fully
// written before it is published at the head, and is unlinked with the
// signals blocked; renderer threads run with them blocked, so the handler
// never meets a list being changed.
struct PathNode {
    PathNode* Next;
    bool Folder;
    char Path[1];
};
std::atomic<PathNode*> Head{nullptr};

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool IgnoredAtStart[3];
bool StartKnown = false;
volatile sig_atomic_t Stop = 0;

void RemoveAll() {
    for (PathNode* n = Head.load(); n; n = n->Next) {
        if (n->Folder)
            rmdir(n->Path);
        else
            unlink(n->Path);
    }
}

void CleanupHandler(int signal) {
    RemoveAll();
    DieBySignal(signal);
}

void StopHandler(int signal) {
    if (!Stop) Stop = signal;
}

void Install(void (*handler)(int)) {
    if (!StartKnown) {
        StartKnown = true;
        for (int i = 0; i < 3; ++i) {
            struct sigaction old {};
            sigaction(kSignals[i], nullptr, &old);
            IgnoredAtStart[i] = old.sa_handler == SIG_IGN;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (IgnoredAtStart[i]) continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigfillset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a parent's wait is interrupted
        sigaction(kSignals[i], &action, nullptr);
    }
    // Writing to a closed pipe gives EPIPE, reported like any write error.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void InstallTempFileCleanup() { Install(CleanupHandler); }

void CatchStopSignals() { Install(StopHandler); }

int StopSignal() { return Stop; }

void DieBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + signal);
}

std::string TempNamePrefix(pid_t pid) { return ".lm" + std::to_string(pid) + "-"; }

std::string NewTempName() {
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(getpid()));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = TempNamePrefix(getpid());
    for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % 62]);
    return name;
}

void RemoveTempNamesOf(pid_t pid, const std::string& folder) {
    std::string prefix = TempNamePrefix(pid);
    std::string dir = folder.empty() ? "." : folder;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        // Exactly the prefix and six characters: nothing of the user's.
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && std::strlen(e->d_name) == prefix.size() + 6)
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

void RegisteredPath::Hold(const std::string& path, bool folder) {
    Remove();
    Name = path;
    IsFolder = folder;
    auto* node = static_cast<PathNode*>(std::malloc(sizeof(PathNode) + path.size()));
    if (!node) return;  // not removed on a signal; removed by its owner
    std::memcpy(node->Path, path.c_str(), path.size() + 1);
    node->Folder = folder;
    SignalsHeld held;
    node->Next = Head.load();
    Head.store(node);
    Node = node;
}

void RegisteredPath::Release() {
    if (Node) {
        SignalsHeld held;
        auto* node = static_cast<PathNode*>(Node);
        PathNode* n = Head.load();
        if (n == node) {
            Head.store(node->Next);
        } else {
            while (n && n->Next != node) n = n->Next;
            if (n) n->Next = node->Next;
        }
        std::free(node);
        Node = nullptr;
    }
    Name.clear();
}

void RegisteredPath::Remove() {
    if (!Name.empty()) {
        // Removed before it is unregistered: a signal in between finds it gone.
        if (IsFolder)
            rmdir(Name.c_str());
        else
            unlink(Name.c_str());
    }
    Release();
}

}  // namespace lumora
