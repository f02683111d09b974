#include "hosting/Loading.h"
#include "output/OutputTarget.h"
#include "cli/JsonWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// The bitmap blocks as FOLDER/sheet<N>-<K>.bmp; the folder is made (with
// those above it) before the load.
bool WriteBitmaps(const lm2d::DrawingData& drawing, const std::string& folder) {
    for (unsigned s = 0; s < drawing.GetTotalDrawingSheets(); ++s) {
        const auto& bitmaps = drawing.GetDrawingSheet(s)->GetBitmaps();
        for (size_t k = 0; k < bitmaps.size(); ++k) {
            std::string name = folder + "/sheet" + std::to_string(s) + "-" + std::to_string(k) + ".bmp";
            OutputTarget target;
            std::string reason;
            if (!target.Prepare(name, reason) || !target.Open(reason)) {
                PrintFileError(name, reason);
                return false;
            }
            if (!WriteAll(target.Descriptor(), bitmaps[k].Block.get(), bitmaps[k].Size)) {
                PrintFileError(name, std::strerror(errno));
                return false;
            }
            if (!target.Commit(reason)) {
                PrintFileError(name, reason);
                return false;
            }
        }
    }
    return true;
}

// The JSON through the target's descriptor (a stream of its own on a
// duplicate, so that closing it leaves the descriptor to its owner).
bool WriteJson(const lm2d::DrawingData& drawing, int fd, std::string& reason) {
    int copy = dup(fd);
    std::FILE* out = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (!out) {
        reason = std::strerror(errno);
        if (copy >= 0) close(copy);
        return false;
    }
    errno = 0;
    bool ok = WriteDrawingJson(drawing, out);
    int e = errno;
    if (std::fflush(out) != 0 || std::ferror(out)) {
        ok = false;
        e = errno ? errno : e;
    }
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) reason = std::strerror(e ? e : EIO);
    return ok;
}

}  // namespace

int RunDump(const Options& options) {
    std::string path = options.Get("-o", "-");
    const std::string& input = options.Files[0];
    struct stat in {};
    if (path != "-" && input != "-" && stat(input.c_str(), &in) == 0 && S_ISREG(in.st_mode) &&
        IsSameFile(path, in.st_dev, in.st_ino)) {
        PrintFileError(path, "is the input file; choose another output");
        return kExitFailed;
    }
    // The outputs' folders are checked before the load.
    std::string reason;
    if (options.Has("--bitmaps") && !MakeFolders(options.Get("--bitmaps"), reason)) {
        PrintFileError(options.Get("--bitmaps"), reason);
        return kExitFailed;
    }
    OutputTarget target;
    if (path != "-" && !target.Prepare(path, reason)) {
        PrintFileError(path, reason);
        return kExitFailed;
    }
    PluginHost host;
    LoadedFile loaded;
    int status = LoadForCommand(options, input, host, loaded);
    if (status != kExitDone) return status;
    if (options.Has("--bitmaps") && !WriteBitmaps(*loaded.Result.Drawing, options.Get("--bitmaps"))) return kExitFailed;
    if (path == "-") {
        errno = 0;
        bool ok = WriteDrawingJson(*loaded.Result.Drawing, stdout);
        if (!FinishStandardOutput(errno)) return kExitFailed;
        if (!ok) {
            PrintFileError("standard output", "writing the JSON failed");
            return kExitFailed;
        }
        return kExitDone;
    }
    if (!target.Open(reason) || !WriteJson(*loaded.Result.Drawing, target.Descriptor(), reason) ||
        !target.Commit(reason)) {
        PrintFileError(path, reason);
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace lumora
