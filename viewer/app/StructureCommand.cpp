/*
 * Asks the plug-in host for the structure of the first file and prints it as text: where it came
 * from, the root node and the root's drawing sources. Nodes below the root are not printed.
 */
#include "Loading.h"

#include <cstdio>

namespace lumora {

int RunStructure(const Options& options) {
    PluginHost host;
    if (!host.Open()) {
        std::fprintf(stderr, "lumora: %s\n", host.GetError().c_str());
        return 1;
    }
    lmk::Structure structure;
    structure.AddReference();  // held on the stack: never released to zero
    std::string message;
    if (!host.GenerateStructure(options.Files[0], structure, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    const auto& root = structure.GetRoot();
    std::printf("structure (from viewable: %s)\n", structure.IsFromViewable() ? "yes" : "no");
    // Without a root the command still succeeds, with only the line above printed.
    if (root) {
        std::printf("node \"%s\"\n", root->GetName().c_str());
        for (const auto& source : root->GetViewableSources())
            std::printf("  drawing source \"%s\" (\"%s\")\n", source->GetName().c_str(), source->GetDisplayName().c_str());
    }
    return 0;
}

}  // namespace lumora
