#pragma once
// Running lumora as a user does, in a scratch folder of CGM fixtures.

#include "CgmWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace clitest {

using Bytes = std::vector<uint8_t>;

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes Gzip(const Bytes& in) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A binary metafile of `pictures` pictures; the first is twice as wide as
// high, the others square.
inline Bytes Metafile(int pictures = 2, bool endPictures = true, bool endMetafile = true) {
    cgmtest::CgmWriter w;
    w.BeginMetafile("fixture");
    w.MetafileVersion(1);
    for (int i = 0; i < pictures; ++i) {
        w.BeginPicture("p" + std::to_string(i));
        w.BeginPictureBody();
        if (i == 0)
            w.Polyline({{0, 0}, {200, 100}});
        else
            w.Polyline({{0, 0}, {100, 100}});
        if (endPictures) w.EndPicture();
    }
    if (endMetafile) w.EndMetafile();
    return w.Data();
}

// A folder of its own, removed with everything in it.
class Scratch {
public:
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumora-cli-XXXXXX";
        if (mkdtemp(&pattern[0])) Path = pattern;
        mkdir(File(".tmp").c_str(), 0700);  // lumora's TMPDIR: what it leaves there is seen
    }
    ~Scratch() {
        if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }

    // Every file below `folder` (relative to the scratch folder), sorted.
    std::vector<std::string> FilesUnder(const std::string& folder) const {
        std::vector<std::string> found;
        Collect(File(folder), "", found);
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string Path;

private:
    static void Collect(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
        DIR* d = opendir(dir.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            struct stat st {};
            std::string path = dir + "/" + n;
            if (lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                Collect(path, prefix + n + "/", out);
            else
                out.push_back(prefix + n);
        }
        closedir(d);
    }
};

struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs lumora in the scratch folder, with the scratch's .tmp as TMPDIR;
// standard input from `input` (default /dev/null), standard output to
// `output` (default: captured). `shell` runs first in the same shell
// (ulimit, trap). `program`: lumora, or the stand-in whose workers fail on
// purpose (FakeWorker.cpp).
inline Outcome Lumora(const Scratch& dir, const std::vector<std::string>& args, const std::string& input = "/dev/null",
                      const std::string& output = std::string(), const std::string& shell = std::string(),
                      const std::string& program = LUMORA_EXE) {
    std::string command = "cd " + Quote(dir.Path) + " && TMPDIR=" + Quote(dir.File(".tmp")) + " && export TMPDIR && " +
                          (shell.empty() ? "" : shell + "; ") + Quote(program);
    for (const auto& a : args) command += " " + Quote(a);
    std::string out = output.empty() ? dir.File(".stdout") : output;
    std::string err = dir.File(".stderr");
    command += " <" + Quote(input) + " >" + Quote(out) + " 2>" + Quote(err);
    Outcome r;
    int status = std::system(command.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (output.empty()) r.Out = Slurp(out);
    r.Err = Slurp(err);
    std::remove(err.c_str());
    if (output.empty()) std::remove(out.c_str());
    return r;
}

// Runs a shell script in the scratch folder, "$LUMORA" naming the program;
// standard error is captured.
inline Outcome Shell(const Scratch& dir, const std::string& script) {
    std::string err = dir.File(".stderr");
    std::string command = "cd " + Quote(dir.Path) + " && LUMORA=" + Quote(LUMORA_EXE) +
                          " TMPDIR=" + Quote(dir.File(".tmp")) + " && export LUMORA TMPDIR && { " + script + "\n} 2>" +
                          Quote(err);
    Outcome r;
    int status = std::system(command.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Err = Slurp(err);
    std::remove(err.c_str());
    return r;
}

// The mode of `path` itself (lstat), or 0 when it does not exist.
inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

inline size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace clitest
