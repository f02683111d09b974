#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace instactions {

constexpr const char* kTracerWindowTitle = "Lumora Tracer";

// Sends one line to the tracer window as WM_COPYDATA and returns what the
// tracer answered; 0 (and nothing formatted) when no tracer window exists.
int TraceMessage(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// The system's text for a Win32 error code, empty when it has none.
std::string SystemErrorText(DWORD code);

// A wide text rendered in the system code page for the 8-bit trace lines.
std::string WideForTrace(std::wstring_view text);

}  // namespace instactions
