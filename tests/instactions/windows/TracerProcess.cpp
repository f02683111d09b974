/*
 * Starts the tracer as a child process, waits for its window and later reads back what it wrote to
 * a record file. The constructor picks the file's path and passes it on the command line; the
 * window handle it finds is what Running reports. Records parses the file anew on each call, and
 * Lines is built on Records. The destructor closes the window, waits for the process and then
 * deletes the file.
 */
#include "TracerProcess.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// The last backslash is kept, so a file name can be appended directly: "C:\t\a.exe" gives "C:\t\".
std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

namespace {

HWND TracerWindowOf(DWORD processId) {
    HWND window = nullptr;
    // Each search continues after the window found last, and the owner check skips a window with
    // the same title that belongs to another process.
    while ((window = FindWindowExA(nullptr, window, nullptr, "Lumora Tracer")) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) return window;
    }
    return nullptr;
}

}  // namespace

TracerProcess::TracerProcess(const std::string& keyToRemoveOnFirstLine) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id and this counter give each tracer its own record file, also when one test
    // program starts several.
    static int serial = 0;
    recordPath_ = std::string(temp) + "lumora-tracer-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(++serial) + ".bin";
    std::string command = "\"" + ProgramFolder() + "tracer_window.exe\" \"" + recordPath_ + "\"";
    if (!keyToRemoveOnFirstLine.empty()) command += " \"" + keyToRemoveOnFirstLine + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // On failure process_ stays zeroed and window_ null, so Running is false and the destructor
    // has nothing to close.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
        return;
    // Waits up to 300 times 50 ms, about 15 seconds, and gives up early when the process has
    // already ended.
    for (int attempt = 0; attempt < 300 && !window_; ++attempt) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) break;
        window_ = TracerWindowOf(process_.dwProcessId);
        if (!window_) Sleep(50);
    }
}

TracerProcess::~TracerProcess() {
    if (!process_.hProcess) return;
    // Posting does not wait for an answer; the tracer then leaves its message loop and closes the
    // file. After 10 seconds without an exit it is terminated.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    DeleteFileA(recordPath_.c_str());
}

std::vector<TracerProcess::Record> TracerProcess::Records() const {
    std::vector<Record> records;
    std::ifstream in(recordPath_, std::ios::binary);
    std::string header;
    // The header line gives the payload size, and exactly that many bytes are read after it. A
    // newline inside a payload, as in "ret: 234\n", is therefore not taken for the end of a
    // record.
    while (std::getline(in, header)) {
        std::istringstream fields(header);
        Record record;
        std::size_t size = 0;
        // A malformed header or a size above 4096 ends the reading; the records before it are
        // still returned.
        if (!(fields >> record.senderId >> size) || size > 4096) break;
        record.payload.resize(size);
        if (!in.read(record.payload.data(), static_cast<std::streamsize>(size))) break;
        records.push_back(record);
    }
    return records;
}

std::vector<std::string> TracerProcess::Lines() const {
    std::vector<std::string> lines;
    for (const Record& record : Records()) {
        const std::string& payload = record.payload;
        lines.push_back(payload.substr(0, payload.find('\0')));
    }
    return lines;
}
