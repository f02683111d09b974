// lumora: loads CGM files through the libmetaread plug-in, as the viewer does,
// and dumps, converts or times what the plug-in made of them.

#include "cli/Commands.h"
#include "output/TempFiles.h"
#include "util/Files.h"
#include "pool/WorkerPool.h"

#include <string>
#include <vector>

#ifndef LUMORA_VERSION
#error "LUMORA_VERSION comes from the build"
#endif

int main(int argc, char** argv) {
    lumora::OpenClosedStandardDescriptors();
    lumora::InstallTempFileCleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == lumora::kWorkerCommand)
        return lumora::RunPoolWorker(std::vector<std::string>(args.begin() + 1, args.end()));
    return lumora::RunCommandLine(args, LUMORA_VERSION);
}
