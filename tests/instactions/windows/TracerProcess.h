#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Runs tracer_window.exe for the life of the object, so that trace lines of
// the code under test can be read back in the order they were sent.
class TracerProcess {
public:
    struct Record {
        unsigned long long senderId = 0;  // dwData of the message
        std::string payload;              // cbData bytes, the terminating zero included
    };

    // With a key under HKEY_CURRENT_USER, the tracer removes that key while it
    // receives the first line (the sender waits meanwhile).
    explicit TracerProcess(const std::string& keyToRemoveOnFirstLine = std::string());
    ~TracerProcess();
    TracerProcess(const TracerProcess&) = delete;
    TracerProcess& operator=(const TracerProcess&) = delete;

    bool Running() const { return window_ != nullptr; }
    std::vector<Record> Records() const;
    // The payloads without their terminating zero.
    std::vector<std::string> Lines() const;

private:
    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
    std::string recordPath_;
};

// The folder that holds the test programs and the DLL.
std::string ProgramFolder();
