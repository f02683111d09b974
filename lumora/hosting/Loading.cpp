#include "hosting/Loading.h"
#include "pool/JobResult.h"
#include "util/Quoting.h"

#include "dp/LMTracer.h"
#include "du/FileReader.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumora {

namespace {

struct TraceContext {
    DamageReport* Damage;
    bool Echo;
    const std::string* Path;  // the file the plug-in is given
};

void LoadTraceSink(void* context, const char* area, const char* source, const char* message) {
    auto* c = static_cast<TraceContext*>(context);
    c->Damage->OnTrace(area, source, message);
    if (c->Echo) std::fputs(message, stderr);
}

void LoadReadSink(void* context, const char* name, const du::ReadReport& reads) {
    auto* c = static_cast<TraceContext*>(context);
    if (name && *c->Path == name) c->Damage->OnReads(reads);
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

void PrintError(const std::string& message) {
    std::fprintf(stderr, "lumora: %s\n", message.c_str());
    NoteError(message);
}

void PrintFileError(const std::string& name, const std::string& reason) { PrintError(QuoteName(name) + ": " + reason); }

void PrintFileWarning(const std::string& name, const std::string& reason, bool quiet) {
    std::string line = QuoteName(name) + ": warning: " + reason;
    if (!quiet) std::fprintf(stderr, "lumora: %s\n", line.c_str());
    NoteWarning(line);
}

int LoadForCommand(const Options& options, const std::string& argument, PluginHost& host, LoadedFile& loaded) {
    if (!host.Open()) {
        PrintError(host.GetError());
        return kExitFailed;
    }
    bool fit = options.Has("--arc-fit");
    float tolerance = fit ? std::strtof(options.Get("--arc-fit").c_str(), nullptr) : 0.0f;  // checked when parsed

    bool readable = loaded.Input.Open(argument);
    const std::string& path = loaded.Input.LocalPath();
    TraceContext context{&loaded.Damage, options.Trace, &path};
    dp::SetTraceSink(LoadTraceSink, &context);
    du::SetReadReportSink(LoadReadSink, &context);
    double cpuStart = ProcessCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    loaded.Result = host.LoadDrawing(argument, readable ? loaded.Input.LocalPath() : std::string(), fit, tolerance);
    loaded.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    loaded.CpuSeconds = ProcessCpuSeconds() - cpuStart;
    dp::SetTraceSink(nullptr, nullptr);
    du::SetReadReportSink(nullptr, nullptr);

    const std::string& name = loaded.Input.Name();
    if (!loaded.Result.Ok) {
        std::string reason = readable ? loaded.Input.NotCgmReason() : loaded.Input.Reason();
        if (reason.empty()) reason = "the plug-in could not read it";
        PrintFileError(name, reason + " (" + loaded.Result.Message + ")");
        return kExitFailed;
    }
    unsigned problems = loaded.Damage.Count();
    if (problems == 0) return kExitDone;
    std::string what = std::to_string(problems) + (problems == 1 ? " problem: " : " problems: ") +
                       loaded.Damage.Describe() + "; use --trace for details";
    if (options.Strict) {
        PrintFileError(name, "damaged, " + what);
        return kExitFailed;
    }
    PrintFileWarning(name, "damaged, " + what, options.Quiet);
    return kExitDone;
}

int CheckReadableCgm(const std::string& argument, InputFile& input) {
    if (!input.Open(argument)) {
        PrintFileError(input.Name(), input.Reason());
        return kExitFailed;
    }
    std::string reason = input.NotCgmReason();
    if (!reason.empty()) {
        PrintFileError(input.Name(), reason);
        return kExitFailed;
    }
    return kExitDone;
}

bool FinishStandardOutput(int writeErrno) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int e = errno ? errno : writeErrno ? writeErrno : EIO;
        PrintFileError("standard output", std::strerror(e));
        return false;
    }
    return true;
}

}  // namespace lumora
