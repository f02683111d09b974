// lumora: loads CGM files through the libmetaread plug-in, as the viewer does,
// and dumps, converts or times what the plug-in made of them.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "hosting/Loading.h"
#include "output/TempFiles.h"
#include "pool/WorkerPool.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef LUMORA_VERSION
#error "LUMORA_VERSION comes from the build"
#endif

int main(int argc, char** argv) {
    lumora::InstallTempFileCleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == lumora::kWorkerCommand)
        return lumora::RunPoolWorker(std::vector<std::string>(args.begin() + 1, args.end()));
    lumora::Options options;
    std::string error;
    switch (lumora::ParseCommandLine(args, options, error)) {
        case lumora::ParseOutcome::Help:
            std::fputs(lumora::Usage().c_str(), stdout);
            return lumora::FinishStandardOutput() ? lumora::kExitDone : lumora::kExitFailed;
        case lumora::ParseOutcome::Version:
            std::printf("lumora %s\n", LUMORA_VERSION);
            return lumora::FinishStandardOutput() ? lumora::kExitDone : lumora::kExitFailed;
        case lumora::ParseOutcome::Usage: return lumora::UsageError(error);
        case lumora::ParseOutcome::Run: break;
    }
    if (options.Command == "dump") return lumora::RunDump(options);
    if (options.Command == "convert") return lumora::RunConvertModule(options);
    if (options.Command == "structure") return lumora::RunStructure(options);
    if (options.Command == "info") return lumora::RunInfo(options);
    if (options.Command == "serve") return lumora::RunServeModule(options);
    return lumora::RunLoad(options);
}
