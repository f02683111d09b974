#include "hosting/Loading.h"

#include <cstdio>

namespace lumora {

// The structure generator names the file without reading it; the host checks
// first that there is a CGM file to name, so that structure fails where load
// would. The file is loaded as well, so that a damaged file warns here (or
// fails, with --strict) as it does in every other command.
int RunStructure(const Options& options) {
    InputFile input;
    if (CheckReadableCgm(options.Files[0], input) != kExitDone) return kExitFailed;
    PluginHost host;
    if (!host.Open()) {
        PrintError(host.GetError());
        return kExitFailed;
    }
    {
        LoadedFile loaded;
        // A stream was copied once already: the copy is what is loaded.
        std::string file = input.IsPlainFile() ? options.Files[0] : input.LocalPath();
        if (LoadForCommand(options, file, host, loaded) != kExitDone) return kExitFailed;
    }
    lmk::Structure structure;
    structure.AddReference();  // held on the stack: never released to zero
    std::string message;
    if (!host.GenerateStructure(options.Files[0], structure, message)) {
        PrintFileError(input.Name(), "no structure (" + message + ")");
        return kExitFailed;
    }
    const auto& root = structure.GetRoot();
    std::printf("structure (from viewable: %s)\n", structure.IsFromViewable() ? "yes" : "no");
    if (root) {
        std::printf("node \"%s\"\n", root->GetName().c_str());
        for (const auto& source : root->GetViewableSources())
            std::printf("  drawing source \"%s\" (\"%s\")\n", source->GetName().c_str(),
                        source->GetDisplayName().c_str());
    }
    return FinishStandardOutput() ? kExitDone : kExitFailed;
}

}  // namespace lumora
