#pragma once
// The commands of lumora. Each takes the parsed command line and returns the
// process's exit status.

#include <map>
#include <string>
#include <vector>

namespace lumora {

struct Options {
    std::string Command;
    std::vector<std::string> Files;           // positional arguments
    std::map<std::string, std::string> Values;  // --name value, -o value
    bool Trace = false;

    bool Has(const std::string& name) const { return Values.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = std::string()) const {
        auto it = Values.find(name);
        return it == Values.end() ? fallback : it->second;
    }
};

int RunDump(const Options& options);
int RunStructure(const Options& options);
int RunLoad(const Options& options);
int RunConvert(const Options& options);

}  // namespace lumora
