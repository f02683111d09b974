// Stand-in for the tracer program: owns a hidden window titled "Lumora
// Tracer" and appends each WM_COPYDATA it receives to the record file given
// as the first argument: a line "<dwData> <cbData>" followed by the cbData bytes.
// A second argument names a key under HKEY_CURRENT_USER that is removed while
// the first line is received, as another program might do meanwhile.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

FILE* records = nullptr;
std::wstring keyToRemove;

void RemoveKeyOnce() {
    if (keyToRemove.empty()) return;
    RegDeleteTreeW(HKEY_CURRENT_USER, keyToRemove.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, keyToRemove.c_str());
    keyToRemove.clear();
}

LRESULT CALLBACK TracerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA: {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::fprintf(records, "%llu %lu\n", static_cast<unsigned long long>(copy->dwData), copy->cbData);
            if (copy->cbData != 0 && copy->lpData) std::fwrite(copy->lpData, 1, copy->cbData, records);
            std::fflush(records);
            RemoveKeyOnce();
            return TRUE;
        }
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    if (argc == 3)
        for (const char* c = argv[2]; *c; ++c) keyToRemove += static_cast<wchar_t>(*c);
    records = std::fopen(argv[1], "wb");
    if (!records) return 3;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = TracerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumoraTestTracer";
    if (!RegisterClassA(&windowClass)) return 4;
    // A hidden top-level window: FindWindow does not see message-only windows.
    HWND window = CreateWindowA("LumoraTestTracer", "Lumora Tracer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    if (!window) return 5;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::fclose(records);
    return 0;
}
