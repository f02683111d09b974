#pragma once
// Opening the plug-in and loading one file, as every command does.

#include "Commands.h"
#include "PluginHost.h"

namespace lumora {

// Loads options.Files[0] with the arc-fitting settings of the options. On
// failure prints the reason on standard error and returns false.
bool LoadForCommand(const Options& options, PluginHost& host, LoadResult& result);

}  // namespace lumora
