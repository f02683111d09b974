#include "Trace.h"

#include "BoundedText.h"

#include <climits>

namespace instactions {

int TraceMessage(const char* format, ...) {
    HWND tracer = FindWindowA(nullptr, kTracerWindowTitle);
    if (!tracer) return 0;
    std::va_list args;
    va_start(args, format);
    std::string text = FormatTraceText(format, args);
    va_end(args);

    COPYDATASTRUCT record = {};
    record.dwData = GetCurrentProcessId();
    record.cbData = static_cast<DWORD>(text.size() + 1);
    record.lpData = text.data();
    return static_cast<int>(SendMessageA(tracer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)));
}

std::string SystemErrorText(DWORD code) {
    char* buffer = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer) text.assign(buffer, length);
    if (buffer) LocalFree(buffer);
    return text;
}

std::string WideForTrace(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return std::string();
    int wideLength = static_cast<int>(text.size());
    int length = WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string rendered(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, rendered.data(), length, nullptr, nullptr);
    return rendered;
}

}  // namespace instactions
